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
#include <initializer_list>
#include <string>

#include "app/headless_run.h"
#include "support/test_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(VEL_FIXTURES) / "long_run";

// Active creatures by level index: the first n slots of each kind.
constexpr int kFishByLevel[kLevelCount] = {8, 12, 16, 20, 24, 28, 32, 36};
constexpr int kSharksByLevel[kLevelCount] = {0, 0, 1, 2, 3, 4, 5, 6};
constexpr int kCrabsByLevel[kLevelCount] = {2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kOctopusesByLevel[kLevelCount] = {0, 0, 0, 1, 2, 3, 4, 5};

// The last frame of the run, from the "--frames N" its header names.
int64_t scriptFrames(const std::string& script) {
  const size_t at = script.find("--frames ");
  if (at == std::string::npos) return -1;
  return std::strtoll(script.c_str() + at + 9, nullptr, 10);
}

// Collects the first broken rule; once one is found the rest are skipped, so
// the report names the first field that went wrong.
class Check {
 public:
  void range(const char* field, int index, int64_t value, int64_t lo, int64_t hi) {
    if (ok() && (value < lo || value > hi)) {
      fail(name(field, index) + " = " + std::to_string(value) + ", outside " + std::to_string(lo) +
           ".." + std::to_string(hi));
    }
  }
  void range(const char* field, int64_t value, int64_t lo, int64_t hi) {
    range(field, -1, value, lo, hi);
  }
  void oneOf(const char* field, int index, int32_t value, std::initializer_list<int32_t> allowed) {
    if (ok() && std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
      fail(name(field, index) + " = " + std::to_string(value) + ", not one of its speeds");
    }
  }
  void flag(const char* field, int index, uint8_t value) { range(field, index, value, 0, 1); }
  void flag(const char* field, uint8_t value) { range(field, -1, value, 0, 1); }
  // A slot is active exactly when the level's population reaches it.
  void active(const char* field, int index, uint8_t value, bool expected, int32_t level) {
    if (ok() && value != (expected ? 1 : 0)) {
      fail(name(field, index) + " = " + std::to_string(value) + " in level " +
           std::to_string(level));
    }
  }
  void rule(bool holds, const std::string& what) {
    if (ok() && !holds) fail(what);
  }
  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  static std::string name(const char* field, int index) {
    return index < 0 ? field : std::string(field) + "[" + std::to_string(index) + "]";
  }
  void fail(const std::string& what) { failure_ = what; }
  std::string failure_;
};

void checkFields(Check& c, const WorldState& w, int32_t soundOn) {
  c.range("scrollX", w.scrollX, 0, kMaxScrollX);
  c.range("playerY", w.playerY, 0, kMaxPlayerY);
  c.oneOf("swimDx", -1, w.swimDx, {-4, -2, 0, 2, 4});
  c.oneOf("swimDy", -1, w.swimDy, {-2, 0, 2, 6});
  c.range("energy", w.energy, INT32_MIN, kStartEnergy);
  c.range("stunTimer", w.stunTimer, 0, 90);
  c.range("level", w.level, 0, kLastLevel);
  c.range("score", w.score, 0, INT32_MAX);
  c.range("eggsLeft", w.eggsLeft, 0, kEggCount);
  c.range("eggsSaved", w.eggsSaved, 0, kEggCount);
  c.range("highestLevel", w.highestLevel, 0, kLastLevel);
  c.range("startLevel", w.startLevel, 0, w.highestLevel);
  c.range("animCounter", w.animCounter, 0, 31);
  c.range("introTimer", w.introTimer, 0, kIntroFrames);
  c.range("eggLostTimer", w.eggLostTimer, 0, kEggLostFrames);
  c.range("victoryTimer", w.victoryTimer, 0, kVictoryFrames);
  c.range("crabBiteCooldown", w.crabBiteCooldown, 0, 4);
  c.range("blueInkTimer", w.blueInkTimer, 0, 500);
  c.range("redInkTimer", w.redInkTimer, 0, 1500);
  c.range("nameLength", w.nameLength, 0, kNameLetters);
  c.flag("facingRight", w.facingRight);
  c.flag("stunned", w.stunned);
  c.flag("carryingEgg", w.carryingEgg);
  c.flag("onTitleScreen", w.onTitleScreen);
  c.flag("enteringName", w.enteringName);
  c.flag("blueSquidUsed", w.blueSquidUsed);
  c.flag("redSquidUsed", w.redSquidUsed);
  c.flag("soundOn", static_cast<uint8_t>(soundOn));

  for (int i = 0; i < kFloorTiles; ++i) c.range("floorTiles", i, w.floorTiles[i], 0, 24);
  for (int i = 0; i < kBackdropColumns; ++i) {
    c.range("backdropColumns", i, w.backdropColumns[i], 0, 5);
  }
  // Slot 1 is always the nest; the others are drawn from 0 to 8.
  for (int i = 0; i < kDecorSlots; ++i) {
    if (i == 1) {
      c.range("decorSlots", i, w.decorSlots[i], 9, 9);
    } else {
      c.range("decorSlots", i, w.decorSlots[i], 0, 8);
    }
  }
  int lying = 0;
  for (int i = 0; i < kEggCount; ++i) {
    c.range("eggX", i, w.eggX[i], 700, 7699);
    c.flag("eggPresent", i, w.eggPresent[i]);
    lying += w.eggPresent[i];
  }
  c.rule(lying == w.eggsLeft, "eggsLeft = " + std::to_string(w.eggsLeft) + " but " +
                                  std::to_string(lying) + " eggs lie on the floor");

  // A moving creature starts inside [500, 8192] and speeds never exceed 4: a
  // reflection after a step out of the range lands it back inside, so it is
  // inside after every frame. Inactive slots never move from where the level
  // setup put them.
  const int32_t level = std::clamp(w.level, 0, kLastLevel);
  for (int i = 0; i < kFishSlots; ++i) {
    const bool active = i < kFishByLevel[level];
    c.active("fishActive", i, w.fishActive[i], active, level);
    c.range("fishX", i, w.fishX[i], active ? 500 : 700, active ? 8192 : 7999);
    c.range("fishY", i, w.fishY[i], 0, active ? 420 : 399);
    c.oneOf("fishDx", i, w.fishDx[i], {-4, -2, 0, 2, 4});
    if (active) {
      c.oneOf("fishDy", i, w.fishDy[i], {-2, 0, 2, 6});
    } else {
      c.oneOf("fishDy", i, w.fishDy[i], {-2, 0, 2});
    }
    c.range("fishKind", i, w.fishKind[i], 0, 2);
  }
  for (int i = 0; i < kSharkSlots; ++i) {
    const bool active = i < kSharksByLevel[level];
    c.active("sharkActive", i, w.sharkActive[i], active, level);
    c.range("sharkX", i, w.sharkX[i], active ? 500 : 800, active ? 8192 : 7799);
    c.range("sharkY", i, w.sharkY[i], 0, active ? 420 : 399);
    c.oneOf("sharkDx", i, w.sharkDx[i], {-4, -2, 0, 2, 4});
    c.oneOf("sharkDy", i, w.sharkDy[i], {-2, 0, 2});
  }
  for (int i = 0; i < kCrabSlots; ++i) {
    const bool active = i < kCrabsByLevel[level];
    c.active("crabActive", i, w.crabActive[i], active, level);
    c.range("crabX", i, w.crabX[i], active ? 500 : 700, active ? 8192 : 7999);
    c.oneOf("crabDx", i, w.crabDx[i], {-4, -2, 0, 2, 4});
  }
  for (int i = 0; i < kOctoSlots; ++i) {
    const bool active = i < kOctopusesByLevel[level];
    c.active("octoActive", i, w.octoActive[i], active, level);
    c.range("octoX", i, w.octoX[i], active ? 500 : 800, active ? 8192 : 7799);
    c.range("octoY", i, w.octoY[i], 0, active ? 420 : 399);
    c.oneOf("octoDx", i, w.octoDx[i], {-4, -2, 0, 2, 4});
    c.oneOf("octoDy", i, w.octoDy[i], {-2, 0, 2});
  }

  // A squid's x is 0 until the first level that has it, then 3000 to 4999.
  const bool blueHere = w.level == 1 || w.level >= 3;
  const bool redHere = w.level >= 2;
  if (blueHere || w.blueSquidX != 0) c.range("blueSquidX", w.blueSquidX, 3000, 4999);
  if (redHere || w.redSquidX != 0) c.range("redSquidX", w.redSquidX, 3000, 4999);

  for (int i = 0; i + 1 < kHighscoreEntries; ++i) {
    c.rule(w.highscores.highscoreScores[i] >= w.highscores.highscoreScores[i + 1],
           "highscoreScores[" + std::to_string(i) + "] below the entry after it");
  }

  c.rule(w.stunTimer == 0 || w.stunned == 1, "stunTimer runs but stunned is 0");
  c.rule(w.enteringName == 0 || w.onTitleScreen == 1, "enteringName outside the title screen");
  // A game frame that takes the energy below 0 ends the game.
  c.rule(w.onTitleScreen == 1 || w.energy >= 0,
         "energy = " + std::to_string(w.energy) + " while a game runs");
}

// Rules between two successive frames.
void checkStep(Check& c, const WorldState& before, uint32_t rngBefore, const WorldState& w,
               uint32_t rng) {
  if (before.onTitleScreen == 0 && w.onTitleScreen == 0) {
    c.rule(w.score >= before.score, "score fell from " + std::to_string(before.score) + " to " +
                                        std::to_string(w.score) + " during a game");
  }
  // Within one layout an egg leaves the floor only by being picked up by
  // empty hands, one a frame; a bite later in the frame may take it at once.
  const bool sameLayout = before.onTitleScreen == w.onTitleScreen && before.level == w.level &&
                          w.victoryTimer <= before.victoryTimer;
  if (sameLayout && w.eggsLeft != before.eggsLeft) {
    c.rule(w.eggsLeft == before.eggsLeft - 1 && before.carryingEgg == 0 &&
               (w.carryingEgg == 1 || w.eggLostTimer == 60),
           "eggsLeft went from " + std::to_string(before.eggsLeft) + " to " +
               std::to_string(w.eggsLeft) + " without a pickup");
  }
  // Nothing runs on the title screen. (A game started and ended within one
  // frame, by a victory countdown left at 1, is the one way out of this.)
  if (before.onTitleScreen == 1 && w.onTitleScreen == 1 && before.victoryTimer != 1) {
    c.rule(rng == rngBefore, "a random number was drawn on the title screen");
    c.rule(w.animCounter == before.animCounter && w.introTimer == before.introTimer &&
               w.stunTimer == before.stunTimer && w.blueInkTimer == before.blueInkTimer &&
               w.redInkTimer == before.redInkTimer && w.eggLostTimer == before.eggLostTimer &&
               w.crabBiteCooldown == before.crabBiteCooldown &&
               w.victoryTimer == before.victoryTimer,
           "a timer or counter ran on the title screen");
  }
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
      Check c;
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
