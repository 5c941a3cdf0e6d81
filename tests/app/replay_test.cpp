// The replay tool as its users see it: the command line, the trace, and the
// same bytes from every run of one script.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace vel::test {
namespace {

int replay(const std::string& arguments) {
  const std::string command = std::string(VEL_REPLAY) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Replay, TwoRunsOfOneScriptGiveTheSameTrace) {
  ScratchDir dir;
  std::ofstream(dir / "play.txt") << "# start, swim right and down, toggle sound\n"
                                     "1 down space\n5 down right\n5 down down\n40 up down\n"
                                     "60 down f5\n90 up right\n";
  const std::string common = "--dir " + dir.path().string() + " --blits --frames 120 " +
                             (dir / "play.txt").string() + " --trace ";
  ASSERT_EQ(replay(common + (dir / "a.jsonl").string()), 0);
  ASSERT_EQ(replay(common + (dir / "b.jsonl").string()), 0);
  const std::string a = readFileText(dir / "a.jsonl");
  EXPECT_EQ(a, readFileText(dir / "b.jsonl"));
  // One line a frame, frames 0 to 120, each beginning with its number.
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 121);
  EXPECT_EQ(a.rfind("{\"frame\":0,\"sounds\":[],\"state\":{\"scrollX\":10,", 0), 0u);
  EXPECT_NE(a.find("{\"frame\":120,"), std::string::npos);
  EXPECT_NE(a.find("\"blits\":[[\"Titelbild\",0,0,640,480,0,0]"), std::string::npos);
}

TEST(Replay, ShotWritesThePresentedPicture) {
  ScratchDir dir;
  std::ofstream(dir / "empty.txt") << "";
  ASSERT_EQ(replay("--dir " + dir.path().string() + " --frames 2 --shot 1:" +
                   (dir / "one.bmp").string() + " " + (dir / "empty.txt").string()),
            0);
  EXPECT_EQ(std::filesystem::file_size(dir / "one.bmp"), 54u + 640u * 480u * 3u);
}

TEST(Replay, BadScriptsAndOptionsAreUsageErrors) {
  ScratchDir dir;
  const char* scripts[] = {
      "1 down nokey\n",     "0 down space\n", "x down space\n",
      "1 sideways space\n", "1 down\n",       "1 command 70000\n",
  };
  for (const char* script : scripts) {
    std::ofstream(dir / "bad.txt") << "# fine\n" << script;
    EXPECT_EQ(replay("--dir " + dir.path().string() + " " + (dir / "bad.txt").string()), 2)
        << script;
  }
  EXPECT_EQ(replay("--frames"), 2);
  EXPECT_EQ(replay("--shot 3 x.txt"), 2);
  EXPECT_EQ(replay("--bogus x.txt"), 2);
  EXPECT_EQ(replay(""), 2);
}

// --check applies the long run's rules to every frame. The save files are
// the one way in from outside: a scores file out of order breaks the rule
// that the table is sorted from the first frame on.
TEST(Replay, CheckNamesTheFirstBrokenRuleAndExitsWithThree) {
  ScratchDir dir;
  std::ofstream(dir / "s.txt") << "1 down space\n";
  const std::string run = "--dir " + dir.path().string() + " --frames 30 --check " +
                          (dir / "s.txt").string() + " 2>" + (dir / "err.txt").string();
  const std::string command = std::string(VEL_REPLAY) + " " + run;
  auto exitCode = [&] {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(exitCode(), 0);
  EXPECT_NE(readFileText(dir / "err.txt").find("checked 31 frames, 1 games"), std::string::npos)
      << readFileText(dir / "err.txt");

  std::ofstream(dir / "Highscore.sav", std::ios::binary).write("\1\0\0\0\2\0\0\0", 8);
  EXPECT_EQ(exitCode(), 3);
  EXPECT_NE(
      readFileText(dir / "err.txt").find("frame 0: highscoreScores[0] below the entry after it"),
      std::string::npos)
      << readFileText(dir / "err.txt");
}

TEST(Replay, AStartUpFailureExitsWithTheProgramsOwnCodeOne) {
  ScratchDir dir(false);
  std::ofstream(dir / "s.txt") << "1 down space\n";
  EXPECT_EQ(replay("--dir " + dir.path().string() + " " + (dir / "s.txt").string()), 1);
}

}  // namespace
}  // namespace vel::test
