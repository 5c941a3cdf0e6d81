// The settings file: written readable, read back whole, and anything that
// is not entirely ours falls back to the defaults.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace vel {
namespace {

TEST(Settings, EveryChoiceSurvivesTheRoundTrip) {
  const Settings cases[] = {
      {},
      {false, 3, false, {}},
      {true, 16, true, {}},
      {false, 0, true, {}},
      {true, 0, true, "https://vel.example/table"},
  };
  test::ScratchDir dir(false);
  for (const Settings& s : cases) {
    ASSERT_TRUE(saveSettings(dir / "settings.txt", s));
    EXPECT_EQ(loadSettings(dir / "settings.txt"), s) << formatSettings(s);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.txt.tmp"));
}

TEST(Settings, TheFileIsPlainText) {
  EXPECT_EQ(formatSettings({false, 3, false, {}}),
            "# Vel settings\nfullscreen = no\nscale = 3\nsound = off\n");
  EXPECT_EQ(formatSettings({}), "# Vel settings\nfullscreen = yes\nscale = auto\nsound = on\n");
}

TEST(Settings, HandEditsAreRead) {
  const Settings edited{false, 2, true, {}};
  EXPECT_EQ(parseSettings("fullscreen=no\r\n  scale =2  \n\n# note\nsound= on"), edited);
  // A key left out keeps its default.
  EXPECT_EQ(parseSettings("scale = 4\n"), (Settings{true, 4, true, {}}));
}

// The README shows the file with a comment after each value; copied from
// there as it stands, it must be read as ours, and a value changed in it must
// count.
TEST(Settings, TheReadmesExampleIsReadAsWritten) {
  const std::string readme =
      test::readFileText(std::filesystem::path(VEL_FIXTURES) / "../../README.md");
  const std::string intro = "a small text file you may edit:\n\n";
  const size_t start = readme.find(intro);
  ASSERT_NE(start, std::string::npos) << "the README no longer shows the settings file";
  std::string example;
  std::istringstream lines(readme.substr(start + intro.size()));
  std::string line;
  while (std::getline(lines, line) && line.rfind("    ", 0) == 0) example += line.substr(4) + "\n";
  ASSERT_NE(example.find("# yes or no"), std::string::npos) << example;

  bool whole = false;
  EXPECT_EQ(parseSettings(example, &whole), Settings{}) << example;
  EXPECT_TRUE(whole) << example;

  struct Edit {
    const char* from;
    const char* to;
    Settings expected;
  };
  const Edit edits[] = {
      {"fullscreen = yes", "fullscreen = no", {false, 0, true, {}}},
      {"scale = auto", "scale = 3", {true, 3, true, {}}},
      {"sound = on", "sound = off", {true, 0, false, {}}},
  };
  for (const Edit& e : edits) {
    std::string edited = example;
    const size_t at = edited.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.from;
    edited.replace(at, std::string(e.from).size(), e.to);
    whole = false;
    EXPECT_EQ(parseSettings(edited, &whole), e.expected) << edited;
    EXPECT_TRUE(whole) << edited;
  }
}

TEST(Settings, CommentsMayFollowAValue) {
  bool whole = false;
  EXPECT_EQ(parseSettings("fullscreen = no# tight\nscale=2 #\t two\nsound = off   #on\n", &whole),
            (Settings{false, 2, false, {}}));
  EXPECT_TRUE(whole);
  // A comment does not make a damaged value whole.
  EXPECT_EQ(parseSettings("fullscreen = # no\nscale = 2\n", &whole), Settings{});
  EXPECT_FALSE(whole);
  EXPECT_EQ(parseSettings("scale = 2 3 # two\n", &whole), Settings{});
  EXPECT_FALSE(whole);
}

// Some Windows editors save the file with a byte-order mark and CRLF line
// ends: it is still the player's own, values and comments, and whole, so the
// game leaves it as it is. A mark anywhere but at the start is not ours.
TEST(Settings, AByteOrderMarkAndCrlfFromAWindowsEditorAreRead) {
  test::ScratchDir dir(false);
  const std::string edited =
      "\xEF\xBB\xBFscale = 3 # my choice\r\n# note\r\nfullscreen = no\r\nsound = off\r\n";
  std::ofstream(dir / "settings.txt", std::ios::binary) << edited;
  bool whole = false;
  EXPECT_EQ(loadSettings(dir / "settings.txt", &whole), (Settings{false, 3, false, {}}));
  EXPECT_TRUE(whole);
  EXPECT_EQ(parseSettings("\xEF\xBB\xBF", &whole), Settings{});
  EXPECT_TRUE(whole);
  EXPECT_EQ(parseSettings("scale = 3\n\xEF\xBB\xBFsound = off\n", &whole), Settings{});
  EXPECT_FALSE(whole);
}

// The table table games are sent to: only an http:// or https:// address,
// and written only when set, so a file without one stays as it was.
TEST(Settings, TheTableIsAWebAddress) {
  EXPECT_EQ(parseSettings("table = http://127.0.0.1:8080  # at home\n").table,
            "http://127.0.0.1:8080");
  EXPECT_EQ(formatSettings({true, 0, true, "https://vel.example"}),
            "# Vel settings\nfullscreen = yes\nscale = auto\nsound = on\n"
            "table = https://vel.example\n");
  for (const char* bad :
       {"table = file:///etc/passwd\n", "table = vel.example\n", "table = http://\n",
        "table = https:///path\n", "table =\n", "scale = 3\ntable = ftp://vel.example\n"}) {
    bool whole = true;
    EXPECT_EQ(parseSettings(bad, &whole), Settings{}) << bad;
    EXPECT_FALSE(whole) << bad;
  }
}

TEST(Settings, ADamagedOrForeignFileGivesTheDefaults) {
  const std::string damaged[] = {
      "fullscreen = no\nscale = 3\nsound = maybe\n",
      "fullscreen = no\nscale = 0\n",
      "fullscreen = no\nscale = 17\n",
      "fullscreen = no\nscale = -1\n",
      "fullscreen = no\nscale = 99999999999999999999\n",
      "fullscreen = no\nwindow 3\n",
      "fullscreen = no\ncolour = blue\n",
      "fullscreen = no\nfullscreen = \n",
      std::string("fullscreen = no\n\0\xff\x01scale=2", 24),
      "[Desktop Entry]\nName=Something else\n",
      "\x89PNG\r\n\x1a\n",
  };
  for (const std::string& text : damaged) {
    bool whole = true;
    EXPECT_EQ(parseSettings(text, &whole), Settings{}) << text;
    // To be written anew when the game ends.
    EXPECT_FALSE(whole) << text;
  }
}

TEST(Settings, AMissingHugeOrUnreadableFileGivesTheDefaults) {
  test::ScratchDir dir(false);
  // A FIFO has no writer: reading it as a stream would wait for ever.
  const test::HangGuard guard(20);
  test::makeFifo(dir / "fifo.txt");
  EXPECT_EQ(loadSettings(dir / "fifo.txt"), Settings{});
  // A sparse file of 4 GiB: nothing of it past the limit is read.
  {
    std::ofstream(dir / "huge.txt") << "fullscreen = no\n";
    std::filesystem::resize_file(dir / "huge.txt", uintmax_t{4} << 30);
  }
  EXPECT_EQ(loadSettings(dir / "huge.txt"), Settings{});
  EXPECT_EQ(loadSettings(dir / "none.txt"), Settings{});
  std::filesystem::create_directory(dir / "folder.txt");
  EXPECT_EQ(loadSettings(dir / "folder.txt"), Settings{});
  // A valid start followed by far more than the file ever holds.
  std::ofstream(dir / "big.txt") << "fullscreen = no\n" << std::string(100000, '#');
  EXPECT_EQ(loadSettings(dir / "big.txt"), Settings{});
  for (const char* name : {"none.txt", "big.txt"}) {
    bool whole = true;
    loadSettings(dir / name, &whole);
    EXPECT_FALSE(whole) << name;
  }
  ASSERT_TRUE(saveSettings(dir / "settings.txt", {false, 2, false, {}}));
  bool whole = false;
  EXPECT_EQ(loadSettings(dir / "settings.txt", &whole), (Settings{false, 2, false, {}}));
  EXPECT_TRUE(whole);
}

TEST(Settings, AFailedWriteKeepsTheOldFile) {
  test::ScratchDir dir(false);
  ASSERT_TRUE(saveSettings(dir / "settings.txt", {false, 2, false, {}}));
  // The temporary cannot be made: its name is taken by a folder with files.
  std::filesystem::create_directories(dir / "settings.txt.tmp" / "x");
  EXPECT_FALSE(saveSettings(dir / "settings.txt", {true, 5, true, {}}));
  EXPECT_EQ(loadSettings(dir / "settings.txt"), (Settings{false, 2, false, {}}));
  EXPECT_FALSE(saveSettings(dir / "missing" / "settings.txt", {}));
  // A FIFO in the temporary's place is not written into (which would wait
  // for a reader for ever) and is left alone.
  std::filesystem::remove_all(dir / "settings.txt.tmp");
  const test::HangGuard guard(20);
  test::makeFifo(dir / "settings.txt.tmp");
  EXPECT_FALSE(saveSettings(dir / "settings.txt", {true, 5, true, {}}));
  EXPECT_EQ(loadSettings(dir / "settings.txt"), (Settings{false, 2, false, {}}));
  EXPECT_EQ(std::filesystem::status(dir / "settings.txt.tmp").type(),
            std::filesystem::file_type::fifo);
  // A link in the temporary's place cannot send the settings elsewhere.
  std::filesystem::remove(dir / "settings.txt.tmp");
  std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "settings.txt.tmp");
  EXPECT_TRUE(saveSettings(dir / "settings.txt", {true, 5, true, {}}));
  EXPECT_EQ(loadSettings(dir / "settings.txt"), (Settings{true, 5, true, {}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));
}

}  // namespace
}  // namespace vel
