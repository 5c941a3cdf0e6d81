// A verdict needs the world, not the picture: the frames run without drawing
// give the same world, the same random draws and the same sounds, frame by
// frame, as the frames drawn, for every demo and script of the fixtures and
// for many bot-made table games.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "replay/demo.h"
#include "replay/session.h"
#include "server/verify.h"
#include "support/test_support.h"
#include "tools/bot/planner.h"

namespace vel::table {
namespace {

namespace fs = std::filesystem;

// A trace written into memory.
class MemoryTrace {
 public:
  MemoryTrace() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryTrace() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  MemoryTrace(const MemoryTrace&) = delete;
  MemoryTrace& operator=(const MemoryTrace&) = delete;
  std::FILE* file() const { return file_; }
  std::string text() {
    std::fflush(file_);
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

// Every frame's trace line of a script or demo run from the fixtures, with
// the save files the run starts from (a demo's own, or those given) in a
// fresh folder.
std::string traceOf(const Script& script, const fs::path& saves, bool drawing) {
  test::ScratchDir folder(false);
  if (script.isDemo()) {
    std::string why;
    EXPECT_TRUE(writeDemoSaves(folder.path(), script.demo.saves, why)) << why;
  } else if (!saves.empty()) {
    fs::copy_file(saves, folder / saves.filename().string());
  }
  MemoryTrace trace;
  HeadlessSession session;
  if (!drawing) session.withoutDrawing();
  session.program->saveFolder = folder.path();
  if (script.isDemo()) session.program->soundBank.soundOn = script.demo.soundOn ? 1 : 0;
  session.traceTo(trace.file(), false);
  const int64_t last =
      script.demo.endFrame >= 0 ? script.demo.endFrame : lastScriptFrame(script.events) + 60;
  session.setScript(script.events, last);
  EXPECT_EQ(session.run(), 0);
  if (drawing) {
    EXPECT_GT(session.presenter.presents, 0);
    EXPECT_GT(session.picturesDecoded, 0);
  } else {
    EXPECT_EQ(session.presenter.presents, 0);
    EXPECT_EQ(session.picturesDecoded, 0);
  }
  EXPECT_EQ(session.framesRun, last + 1);
  return trace.text();
}

TEST(WithoutDrawing, EveryFixtureRunsTheSameFramesAndSounds) {
  const test::WorkingDir inGame(VEL_GAME_DIR);
  const fs::path fixtures = VEL_FIXTURES;
  struct Run {
    fs::path script;
    fs::path saves;
  };
  std::vector<Run> runs = {{fixtures / "demo" / "desktop.demo", {}},
                           {fixtures / "table" / "long-game.demo", {}},
                           {fixtures / "table" / "played-by-hand.demo", {}}};
  // The long run, 36 000 frames drawn, takes minutes under the sanitizers,
  // whose other tests play it already; the plain build compares it too.
  if (!test::kAddressSanitizer) {
    runs.push_back({fixtures / "long_run" / "script.txt", fixtures / "long_run" / "Level.sav"});
  }
  for (const auto& entry : fs::directory_iterator(fixtures / "render")) {
    if (entry.path().extension() == ".script") runs.push_back({entry.path(), {}});
  }
  for (const Run& run : runs) {
    SCOPED_TRACE(run.script.string());
    Script script;
    ScriptError error;
    ASSERT_TRUE(parseScript(test::readFileText(run.script), script, error)) << error.message;
    const std::string drawn = traceOf(script, run.saves, true);
    const std::string blind = traceOf(script, run.saves, false);
    EXPECT_GT(drawn.size(), 1000u);
    // The whole trace: every field of the world, the generator and the
    // sounds of every frame.
    EXPECT_TRUE(drawn == blind)
        << "the runs part at byte "
        << std::mismatch(drawn.begin(), drawn.end(), blind.begin(), blind.end()).first -
               drawn.begin();
  }
}

// Bot-made table games, each verified drawing and without: the same verdict,
// and the same checksum at the last frame, which the demo (made without
// drawing) holds and both runs must meet. (The fixtures above compare every
// frame; here it is the number of games that counts.) They are played in
// shards of seeds, which CTest runs side by side. The sanitizer build,
// slower by far, plays the first two of each shard; the plain build plays
// them all.
constexpr uint32_t kShards = 10;
constexpr uint32_t kGamesPerShard = 100;
constexpr uint32_t kGamesPlayed = test::kAddressSanitizer ? 2 : kGamesPerShard;

class BotGames : public testing::TestWithParam<uint32_t> {};

TEST_P(BotGames, GiveTheSameChecksumAndVerdictWithoutDrawing) {
  const test::WorkingDir inGame(VEL_GAME_DIR);
  int accepted = 0;
  const uint32_t first = GetParam() * kGamesPerShard + 1;
  for (uint32_t seed = first; seed < first + kGamesPlayed; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const TableGame game = playTableGame(seed);
    Submission submission;
    Problem problem;
    ASSERT_TRUE(checkSubmission(game.demo, submission, problem)) << problem.detail;
    const Verdict drawn = verifyDemo(submission, ReplayMode{true, nullptr});
    const Verdict blind = verifyDemo(submission, ReplayMode{false, nullptr});
    // The checksum held in both, or differsAt would name the last frame.
    EXPECT_EQ(drawn.differsAt, -1) << drawn.detail;
    EXPECT_EQ(blind.differsAt, -1) << blind.detail;
    EXPECT_EQ(drawn.accepted, blind.accepted);
    EXPECT_EQ(drawn.reason, blind.reason);
    EXPECT_EQ(drawn.detail, blind.detail);
    EXPECT_EQ(drawn.name, blind.name);
    EXPECT_EQ(drawn.score, blind.score);
    EXPECT_EQ(drawn.level, blind.level);
    EXPECT_EQ(drawn.frames, blind.frames);
    EXPECT_EQ(drawn.eventsBeforePrompt, blind.eventsBeforePrompt);
    EXPECT_EQ(drawn.playHash, blind.playHash);
    accepted += blind.accepted ? 1 : 0;
  }
  // Many of the bot's games end with a name (a third or so of a shard, fewer
  // in some); the rest are lost at once or named with Enter alone, and are
  // refused. Both kinds must be among a whole shard for the comparison to
  // mean much; the sanitizer build's two games may well both be refused.
  if (kGamesPlayed == kGamesPerShard) {
    EXPECT_GT(accepted, static_cast<int>(kGamesPlayed) / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotGames, testing::Range(0u, kShards));

}  // namespace
}  // namespace vel::table
