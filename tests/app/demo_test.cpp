// Demos: a session recorded through the program's input and frames plays
// true in vel-replay, a changed one is caught at its last frame, and a bad
// demo file is refused with its line named before anything is touched.
#include "replay/demo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/headless_run.h"
#include "replay/script.h"

namespace vel::test {
namespace {

struct Ran {
  int status = -1;
  std::string err;
};

Ran replay(const ScratchDir& dir, const std::string& arguments) {
  const std::string command = std::string(VEL_REPLAY) + " --dir " + VEL_GAME_DIR + " " + arguments +
                              " 2>" + (dir / "err.txt").string();
  const int status = std::system(command.c_str());
  return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(dir / "err.txt")};
}

std::string replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Records a short game headless: the keys go through the program's input
// as a backend's would, so the recorder sees them as it does in the game.
std::string recordDemo(const ScratchDir& out) {
  HeadlessRun run;
  std::ofstream(run.dir() / "Level.sav", std::ios::binary).write("\3\0\0\0", 4);
  std::ofstream(run.dir() / "Highscore.sav", std::ios::binary) << "";  // empty
  DemoRecorder recorder;
  std::string why;
  EXPECT_TRUE(recorder.open(out / "game.demo", why)) << why;
  recorder.attach(*run.program);
  run.program->setFrameObserver(&run);  // the run drives the frames and tells the recorder
  run.poke = [&](int64_t, WorldState&) { recorder.afterFrame(); };
  EXPECT_EQ(run.run("1 down up\n2 up up\n3 down space\n20 down right\n90 down down\n"
                    "150 up right\n151 down f5\n200 up down\n",
                    240),
            0);
  recorder.finish();
  return readFileText(out / "game.demo");
}

TEST(Demo, ARecordedSessionPlaysTrueAndAChangedOneIsCaughtAtItsLastFrame) {
  ScratchDir dir(false);
  const std::string demo = recordDemo(dir);
  EXPECT_NE(demo.find("\ndemo 1\n"), std::string::npos);
  EXPECT_NE(demo.find("\nsave Level.sav AwAAAA==\n"), std::string::npos);
  EXPECT_NE(demo.find("\nsave Highscore.sav .\n"), std::string::npos);
  EXPECT_NE(demo.find("\nsave HighscoreNames.sav -\n"), std::string::npos);
  EXPECT_NE(demo.find("\n151 down f5\n"), std::string::npos);
  EXPECT_NE(demo.find("\nend 240 "), std::string::npos);

  Ran ran = replay(dir, (dir / "game.demo").string());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("ran true to its last frame 240"), std::string::npos) << ran.err;

  // The game started a frame late: a different game, found at the last frame.
  std::ofstream(dir / "late.demo") << replace(demo, "\n3 down space\n", "\n4 down space\n");
  ran = replay(dir, (dir / "late.demo").string());
  EXPECT_EQ(ran.status, 4);
  EXPECT_NE(ran.err.find("frame 240: the world differs"), std::string::npos) << ran.err;

  // Other saves at the start: a different game as well.
  std::ofstream(dir / "saves.demo") << replace(demo, "Level.sav AwAAAA==", "Level.sav AQAAAA==");
  EXPECT_EQ(replay(dir, (dir / "saves.demo").string()).status, 4);

  // A demo cut short (a crash) still plays, unchecked.
  std::ofstream(dir / "cut.demo") << demo.substr(0, demo.find("\nend ") + 1);
  ran = replay(dir, (dir / "cut.demo").string());
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.err.find("no end line"), std::string::npos) << ran.err;

  // --saves keeps the demo's saves where it says, as the game wrote them.
  std::filesystem::create_directory(dir / "saves");
  EXPECT_EQ(replay(dir, "--saves " + (dir / "saves").string() + " " + (dir / "game.demo").string())
                .status,
            0);
  EXPECT_EQ(readFileText(dir / "saves" / "Level.sav"), std::string("\3\0\0\0", 4));
  EXPECT_FALSE(std::filesystem::exists(dir / "saves" / "HighscoreNames.sav"));
}

TEST(Demo, BadDemoFilesNameTheLineAndTouchNothing) {
  const std::string head =
      "demo 1\nsave HighscoreNames.sav -\nsave Highscore.sav -\nsave Level.sav AwAAAA==\n"
      "sound on\n";
  struct Case {
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"demo 1\nsave Level.sav AwAA*A==\n", 2, "not base64"},
      {"demo 1\nsave Level.sav AwAAAA=\n", 2, "not base64"},
      {"demo 1\nsave Level.sav A=AAAA==\n", 2, "not base64"},
      {head + "5 down fish\n", 6, "unknown key 'fish'"},
      {head + "9 down up\n5 up up\n", 7, "a demo's frames only go up"},
      {head + "2147483648 down up\n", 6, "from 1 to 2147483647"},
      {head + "end 99999999999 0000000000000000\n", 6, "last frame"},
      {head + "1 down up\nend 10 00000000000000zz\n", 7, "16 hex digits"},
      {head + "30 down up\nend 10 0000000000000000\n", 7, "after the last frame"},
      {head + "end 10 0000000000000000\n1 down up\n", 7, "nothing may follow"},
      {"demo 2\n", 1, "not one this program reads"},
      {"1 down up\ndemo 1\n", 2, "first line"},
      {"save Level.sav AwAAAA==\n", 1, "belongs to a demo"},
      {"demo 1\nsave Level.sav -\nsave Level.sav -\n", 3, "given twice"},
      {"demo 1\nsave Game.sav -\n", 2, "unknown save file"},
      {"demo 1\nsave Level.sav -\n", 2, "names no HighscoreNames.sav"},
      {head + "sound maybe\n", 6, "sound on|off"},
  };
  for (const Case& c : cases) {
    Script script;
    ScriptError error;
    EXPECT_FALSE(parseScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << "\n" << error.message;
  }
  // The old scripts are as they were: unsorted frames are fine outside a demo.
  Script plain;
  ScriptError error;
  EXPECT_TRUE(parseScript("# plain\n9 down up\n5 up up\n", plain, error));
  EXPECT_FALSE(plain.isDemo());

  // vel-replay refuses them with status 2, the line named, and no save
  // written: nothing ran.
  ScratchDir dir(false);
  std::filesystem::create_directory(dir / "saves");
  const std::string saves = "--saves " + (dir / "saves").string() + " ";
  std::ofstream(dir / "bad.demo") << head << "3 down up\n2 up up\n";
  Ran ran = replay(dir, saves + (dir / "bad.demo").string());
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("bad.demo line 7: "), std::string::npos) << ran.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "saves"));

  // A file far too large for a demo, and a FIFO, are not read at all.
  { std::ofstream(dir / "huge.demo") << head; }
  std::filesystem::resize_file(dir / "huge.demo", 100u << 20);
  ran = replay(dir, saves + (dir / "huge.demo").string());
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("larger than 64 MB"), std::string::npos) << ran.err;
  makeFifo(dir / "fifo.demo");
  HangGuard guard(20);
  ran = replay(dir, saves + (dir / "fifo.demo").string());
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("not a regular file"), std::string::npos) << ran.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "saves"));
}

TEST(Demo, Base64RoundTrips) {
  for (const std::string& bytes : {std::string(), std::string("\0", 1), std::string("ab"),
                                   std::string("abc"), std::string("\xff\x00\x7f\x80", 4)}) {
    std::string back;
    EXPECT_TRUE(decodeBase64(encodeBase64(bytes), back));
    EXPECT_EQ(back, bytes);
  }
}

}  // namespace
}  // namespace vel::test
