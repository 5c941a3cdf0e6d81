// The bot's long run (fixtures/long_run, made by vel-make-long-script): tens
// of thousands of frames of real play through several levels, game overs,
// name entries and the victory. After every frame every field must lie in its
// range and the fields must agree with each other; the run must still reach
// what the script was made for; and its first frames must trace exactly as
// the golden trace kept beside it. After an intended change of the game's
// rules, run the test with VEL_UPDATE_GOLDENS=1 to write that trace again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/headless_run.h"
#include "game/game.h"
#include "game/rules.h"
#include "replay/field_rules.h"
#include "support/test_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(VEL_FIXTURES) / "long_run";

// The last frame of the run, from the "--frames N" its header names.
int64_t scriptFrames(const std::string& script) {
  const size_t at = script.find("--frames ");
  if (at == std::string::npos) return -1;
  return std::strtoll(script.c_str() + at + 9, nullptr, 10);
}

// What the run went through, counted from frame to frame.
struct Milestones {
  int32_t highestLevelAdvancedTo = -1;
  int qualifiedEnds = 0;
  int unqualifiedEnds = 0;
  int gameOvers = 0;
  int victoriesBegun = 0;
  int victoriesEnded = 0;
  int namesEntered = 0;

  void observe(const WorldState& before, const WorldState& w) {
    if (before.onTitleScreen == 0 && w.onTitleScreen == 0 && w.level > before.level) {
      highestLevelAdvancedTo = std::max(highestLevelAdvancedTo, w.level);
    }
    if (w.victoryTimer > before.victoryTimer) ++victoriesBegun;
    if (before.onTitleScreen == 0 && w.onTitleScreen == 1) {
      // The first title frame already decides: a score too low leaves the
      // name entry at once.
      ++(w.enteringName == 1 ? qualifiedEnds : unqualifiedEnds);
      if (before.victoryTimer == 1 && w.victoryTimer == 0) {
        ++victoriesEnded;
      } else {
        ++gameOvers;
      }
    }
    if (before.onTitleScreen == 1 && before.enteringName == 1 && w.enteringName == 0) {
      ++namesEntered;
    }
  }
};

TEST(LongRun, EveryFieldStaysInRangeAfterEveryFrame) {
  const std::string script = readFileText(kFixture / "script.txt");
  const int64_t lastFrame = scriptFrames(script);
  ASSERT_GT(lastFrame, 10000) << "the script's header names no --frames";

  HeadlessRun run;
  fs::copy_file(kFixture / "Level.sav", run.dir() / "Level.sav");
  WorldState before;
  uint32_t rngBefore = 0;
  Milestones seen;
  int64_t failedFrame = -1;
  run.poke = [&](int64_t frame, WorldState& w) {
    const uint32_t rng = run.program->game.rng.state();
    if (failedFrame < 0) {
      FieldCheck c;
      checkFields(c, w, run.program->soundBank.soundOn);
      if (frame > 0) checkStep(c, before, rngBefore, w, rng);
      if (!c.ok()) {
        failedFrame = frame;
        ADD_FAILURE() << "frame " << frame << ": " << c.failure()
                      << " (the trace of vel-replay --frames " << frame
                      << " on the script, with Level.sav beside it, shows the way there)";
      }
    }
    if (frame > 0) seen.observe(before, w);
    before = w;
    rngBefore = rng;
  };
  EXPECT_EQ(run.run(script, lastFrame), 0);
  EXPECT_EQ(run.framesRun, lastFrame + 1) << "the program ended before the last frame";

  // What the script was made for; a game that has changed too much for the
  // script fails here instead of checking less than it seems to.
  EXPECT_GE(seen.highestLevelAdvancedTo, 3) << "no level advance reached the fourth level";
  EXPECT_GE(seen.victoriesBegun, 1);
  EXPECT_GE(seen.victoriesEnded, 1);
  EXPECT_GE(seen.gameOvers, 2);
  EXPECT_GE(seen.qualifiedEnds, 2);
  EXPECT_GE(seen.unqualifiedEnds, 1);
  EXPECT_GE(seen.namesEntered, 2);
}

// The first differing member of two trace lines, with a little of each side.
std::string firstDifference(const std::string& golden, const std::string& fresh) {
  const auto mismatch = std::mismatch(golden.begin(), golden.end(), fresh.begin(), fresh.end());
  const size_t at = static_cast<size_t>(mismatch.first - golden.begin());
  const size_t key = golden.rfind("\":", at);
  const size_t keyStart = key == std::string::npos ? std::string::npos : golden.rfind('"', key - 1);
  const std::string member = keyStart == std::string::npos
                                 ? std::string("?")
                                 : golden.substr(keyStart + 1, key - keyStart - 1);
  const size_t from = at > 40 ? at - 40 : 0;
  return "in \"" + member + "\": golden ..." + golden.substr(from, 100) + "..., fresh ..." +
         fresh.substr(from, 100) + "...";
}

// The field rules themselves: a level as set up passes, and each broken
// field is named, with the value that broke it.
TEST(FieldRules, NameTheFieldThatBreaksARule) {
  struct Case {
    const char* failure;  // empty: the rules hold
    void (*change)(WorldState&);
  };
  const Case cases[] = {
      {"", [](WorldState&) {}},
      {"", [](WorldState& w) { w.fishDy[0] = kFishSinkSpeed; }},
      // Only an active fish sinks: slot 30 is beyond the level's fish.
      {"fishDy[30] = 6, not one of its speeds", [](WorldState& w) { w.fishDy[30] = 6; }},
      {"fishDx[1] = 3, not one of its speeds", [](WorldState& w) { w.fishDx[1] = 3; }},
      {"sharkDy[0] = 6, not one of its speeds", [](WorldState& w) { w.sharkDy[0] = 6; }},
      {"crabDx[2] = -6, not one of its speeds", [](WorldState& w) { w.crabDx[2] = -6; }},
      {"stunTimer = 91, outside 0..90", [](WorldState& w) { w.stunTimer = kStunFrames + 1; }},
      {"redInkTimer = 1501, outside 0..1500", [](WorldState& w) { w.redInkTimer = 1501; }},
      {"decorSlots[1] = 3, outside 9..9", [](WorldState& w) { w.decorSlots[kNestSlot] = 3; }},
      {"eggX[0] = 7700, outside 700..7699", [](WorldState& w) { w.eggX[0] = 7700; }},
      {"sharkX[6] = 7800, outside 800..7799", [](WorldState& w) { w.sharkX[6] = 7800; }},
      {"octoActive[0] = 0 in level 3", [](WorldState& w) { w.octoActive[0] = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    Game game;
    game.world.onTitleScreen = 0;
    game.world.level = 3;
    setupLevel(game);
    c.change(game.world);
    FieldCheck check;
    checkFields(check, game.world, 1);
    EXPECT_EQ(check.failure(), c.failure);
  }
}

TEST(LongRun, TheFirstFramesTraceAsTheGoldenTrace) {
  constexpr int64_t kFrames = 3000;
  ScratchDir dir;
  fs::copy_file(kFixture / "Level.sav", dir / "Level.sav");
  const fs::path trace = dir / "trace.jsonl";
  const std::string command = replayCommand() + " --dir '" + dir.path().string() + "' --frames " +
                              std::to_string(kFrames) + " --trace '" + trace.string() + "' '" +
                              (kFixture / "script.txt").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  const fs::path goldenFile = kFixture / "trace-3000.jsonl.gz";
  if (std::getenv("VEL_UPDATE_GOLDENS") != nullptr) {
    // -n leaves the name and time out, so the same trace zips to the same bytes.
    const std::string zip =
        "gzip -9 -n -c '" + trace.string() + "' > '" + goldenFile.string() + "'";
    const int zipped = std::system(zip.c_str());
    ASSERT_TRUE(WIFEXITED(zipped) && WEXITSTATUS(zipped) == 0) << zip;
    GTEST_SKIP() << "wrote " << goldenFile;
  }

  std::FILE* fresh = std::fopen(trace.c_str(), "rb");
  ASSERT_NE(fresh, nullptr);
  const std::string unzip = "gzip -dc '" + goldenFile.string() + "'";
  std::FILE* golden = ::popen(unzip.c_str(), "r");
  ASSERT_NE(golden, nullptr);
  auto readLine = [](std::FILE* file, std::string& line) {
    line.clear();
    for (int ch; (ch = std::fgetc(file)) != EOF;) {
      if (ch == '\n') return true;
      line.push_back(static_cast<char>(ch));
    }
    return !line.empty();
  };
  std::string goldenLine;
  std::string freshLine;
  int64_t lines = 0;
  bool same = true;
  for (;; ++lines) {
    const bool haveGolden = readLine(golden, goldenLine);
    const bool haveFresh = readLine(fresh, freshLine);
    if (!haveGolden && !haveFresh) break;
    if (!haveGolden || !haveFresh) {
      ADD_FAILURE() << "frame " << lines << ": the " << (haveGolden ? "fresh" : "golden")
                    << " trace has no line for it";
      same = false;
      break;
    }
    if (goldenLine != freshLine) {
      ADD_FAILURE() << "frame " << lines << " differs " << firstDifference(goldenLine, freshLine);
      same = false;
      break;
    }
  }
  std::fclose(fresh);
  const int unzipped = ::pclose(golden);
  if (same) {
    EXPECT_EQ(unzipped, 0) << unzip;
    EXPECT_EQ(lines, kFrames + 1);
  }
}

}  // namespace
}  // namespace vel::test
