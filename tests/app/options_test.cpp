// The command line as a player types it.
#include "app/options.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_support.h"

namespace vel {
namespace {

TEST(Options, TheUsualGnuForms) {
  using A = Options::Action;
  struct Case {
    std::vector<std::string> args;
    A action;
    int fullScreen;
    int scale;
    bool noSound;
  };
  const Case cases[] = {
      {{}, A::Play, -1, -1, false},
      {{"--help"}, A::Help, -1, -1, false},
      {{"-h"}, A::Help, -1, -1, false},
      {{"--version"}, A::Version, -1, -1, false},
      // Help wins over anything before it, even a mistake after it.
      {{"--window", "--help", "--bogus"}, A::Help, -1, -1, false},
      {{"--window"}, A::Play, 0, -1, false},
      {{"--fullscreen"}, A::Play, 1, -1, false},
      {{"--fullscreen", "--window"}, A::Play, 0, -1, false},
      {{"--scale", "3"}, A::Play, 0, 3, false},
      {{"--scale=16"}, A::Play, 0, 16, false},
      {{"--scale", "2", "--fullscreen"}, A::Play, 1, 2, false},
      {{"--fullscreen", "--scale=2"}, A::Play, 1, 2, false},
      {{"--scale", "1", "--no-sound", "--window"}, A::Play, 0, 1, true},
      {{"--no-sound"}, A::Play, -1, -1, true},
      {{"--bogus"}, A::Usage, -1, -1, false},
      {{"-x"}, A::Usage, -1, -1, false},
      {{"level3"}, A::Usage, -1, -1, false},
      {{"--scale"}, A::Usage, -1, -1, false},
      {{"--scale", "0"}, A::Usage, -1, -1, false},
      {{"--scale", "17"}, A::Usage, -1, -1, false},
      {{"--scale", "-2"}, A::Usage, -1, -1, false},
      {{"--scale", "2x"}, A::Usage, -1, -1, false},
      {{"--scale="}, A::Usage, -1, -1, false},
      {{"--scale", "99999999999"}, A::Usage, -1, -1, false},
      {{"--window=yes"}, A::Usage, -1, -1, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const Options o = parseOptions(c.args);
    EXPECT_EQ(o.action, c.action) << line;
    if (c.action == A::Usage) {
      EXPECT_FALSE(o.error.empty()) << line;
    }
    if (c.action != A::Play) continue;
    EXPECT_EQ(o.fullScreen, c.fullScreen) << line;
    EXPECT_EQ(o.scale, c.scale) << line;
    EXPECT_EQ(o.noSound, c.noSound) << line;
  }
}

TEST(Options, TheRefusalNamesTheOffendingWord) {
  EXPECT_NE(parseOptions({"--fulscreen"}).error.find("--fulscreen"), std::string::npos);
  EXPECT_NE(parseOptions({"--scale", "20"}).error.find("20"), std::string::npos);
}

// A demo dropped onto the program, or opened with it from a file manager,
// arrives as a lone argument: an existing file named *.demo is watched as
// with --demo; anything else is still an unexpected argument.
TEST(Options, ALoneDemoFileIsWatched) {
  test::ScratchDir dir(false);
  for (const char* name : {"Spiel.demo", "LAUT.DEMO", "Ærøskøbing 日本語.demo", "notes.txt"}) {
    std::ofstream(dir / name) << "demo 1\n";
  }
  std::filesystem::create_directory(dir / "folder.demo");
  const auto at = [&](const char* name) { return (dir / name).string(); };
  using A = Options::Action;
  struct Case {
    std::vector<std::string> args;
    A action;
    std::string demo;
  };
  const Case cases[] = {
      {{at("Spiel.demo")}, A::Play, at("Spiel.demo")},
      {{at("LAUT.DEMO")}, A::Play, at("LAUT.DEMO")},
      {{at("Ærøskøbing 日本語.demo")}, A::Play, at("Ærøskøbing 日本語.demo")},
      // Options beside it hold as they do with --demo.
      {{"--no-sound", at("Spiel.demo"), "--window"}, A::Play, at("Spiel.demo")},
      // Not a demo file: missing, a folder, another kind of file, no name
      // before the suffix.
      {{at("missing.demo")}, A::Usage, ""},
      {{at("folder.demo")}, A::Usage, ""},
      {{at("notes.txt")}, A::Usage, ""},
      {{".demo"}, A::Usage, ""},
      // Only one demo at a time.
      {{at("Spiel.demo"), at("LAUT.DEMO")}, A::Usage, ""},
      {{"--demo", at("LAUT.DEMO"), at("Spiel.demo")}, A::Usage, ""},
      {{at("Spiel.demo"), "--demo", at("LAUT.DEMO")}, A::Usage, ""},
      {{"--record", at("LAUT.DEMO"), at("Spiel.demo")}, A::Usage, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const Options o = parseOptions(c.args);
    EXPECT_EQ(o.action, c.action) << line << o.error;
    EXPECT_EQ(o.demoPath, c.demo) << line;
  }
  EXPECT_NE(parseOptions({at("notes.txt")}).error.find("notes.txt"), std::string::npos);
}

// A table game, a demo sent to a table, and the table's address: each mode
// alone, and the address only where something is sent.
TEST(Options, TableGamesAndSubmissions) {
  using A = Options::Action;
  struct Case {
    std::vector<std::string> args;
    A action;
    bool compete;
    std::string submit;
    std::string table;
  };
  const Case cases[] = {
      {{"--compete"}, A::Play, true, "", ""},
      {{"--compete", "--table", "http://127.0.0.1:8080"},
       A::Play,
       true,
       "",
       "http://127.0.0.1:8080"},
      {{"--window", "--compete", "--no-sound"}, A::Play, true, "", ""},
      {{"--submit", "a.demo"}, A::Play, false, "a.demo", ""},
      {{"--table", "https://vel.example/", "--submit", "a.demo"},
       A::Play,
       false,
       "a.demo",
       "https://vel.example/"},
      {{"--submit"}, A::Usage, false, "", ""},
      {{"--submit", ""}, A::Usage, false, "", ""},
      {{"--compete", "--table"}, A::Usage, false, "", ""},
      {{"--compete", "--table", "vel.example"}, A::Usage, false, "", ""},
      {{"--compete", "--table", "file:///etc/passwd"}, A::Usage, false, "", ""},
      {{"--table", "http://127.0.0.1:8080"}, A::Usage, false, "", ""},
      {{"--compete", "--record", "x.demo"}, A::Usage, false, "", ""},
      {{"--compete", "--demo", "x.demo"}, A::Usage, false, "", ""},
      {{"--submit", "a.demo", "--demo", "x.demo"}, A::Usage, false, "", ""},
      {{"--submit", "a.demo", "--compete"}, A::Usage, false, "", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const Options o = parseOptions(c.args);
    EXPECT_EQ(o.action, c.action) << line << o.error;
    if (c.action != A::Play) continue;
    EXPECT_EQ(o.compete, c.compete) << line;
    EXPECT_EQ(o.submitPath, c.submit) << line;
    EXPECT_EQ(o.tableUrl, c.table) << line;
  }
}

}  // namespace
}  // namespace vel
