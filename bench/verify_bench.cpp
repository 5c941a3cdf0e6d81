// The table server's verifier: whole table games replayed and checked, as
// verified games per second on one core, and what a verifier costs in memory.
//
// The game is a bot-made table game of the fixtures. Every figure is also
// given per 9 000-frame game (games9000_per_s), the length of a long game,
// so that a shorter or longer fixture game still reads the same way. The
// replay with drawing is the same game as vel-replay runs it, for comparison.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "server/verify.h"

namespace vel::table {
namespace {

constexpr double kLongGameFrames = 9000;

const std::string& tableGameText() {
  static const std::string text = [] {
    std::ifstream in(std::filesystem::path(VEL_FIXTURES) / "table" / "long-game.demo",
                     std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }();
  return text;
}

const Submission& tableGame() {
  static const Submission submission = [] {
    Submission s;
    Problem problem;
    if (!checkSubmission(tableGameText(), s, problem)) s = Submission{};
    return s;
  }();
  return submission;
}

void report(benchmark::State& state, const Submission& game) {
  const auto frames = static_cast<double>(game.endFrame + 1);
  state.counters["frames"] = frames;
  state.counters["games9000_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * frames / kLongGameFrames,
                         benchmark::Counter::kIsRate);
}

void VerifyTableGame(benchmark::State& state) {
  const Submission& game = tableGame();
  if (game.text.empty()) {
    state.SkipWithError("the fixture game is missing or no table game");
    return;
  }
  for (auto _ : state) {
    const Verdict verdict = verifyDemo(game);
    if (!verdict.accepted) {
      state.SkipWithError(verdict.detail.c_str());
      return;
    }
    benchmark::DoNotOptimize(verdict.score);
  }
  report(state, game);
}
// Timed on the process's CPU clock: games per second of one core's time.
BENCHMARK(VerifyTableGame)->Unit(benchmark::kMillisecond);

// What the server does with a submission's body before it is stored: the
// text normalised, parsed and checked as a table game, and hashed. It runs
// on the server's HTTP threads for every submission taken in, so it is most
// of the server's own CPU in a burst.
void CheckSubmission(benchmark::State& state) {
  const std::string& text = tableGameText();
  if (text.empty()) {
    state.SkipWithError("the fixture game is missing");
    return;
  }
  for (auto _ : state) {
    Submission submission;
    Problem problem;
    if (!checkSubmission(text, submission, problem)) {
      state.SkipWithError(problem.detail.c_str());
      return;
    }
    benchmark::DoNotOptimize(submission.demoHash);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(CheckSubmission)->Unit(benchmark::kMicrosecond);

// In a child held to the limits, as the server runs it: the fork and the
// child's start-up included. The work is the child's, so the time is the
// wall clock's, and child_cpu_ms the child's own CPU time a game;
// games9000_per_cpu_s is the rate on that. peak_MB is the child's largest
// resident size.
void VerifyTableGameInChild(benchmark::State& state) {
  const Submission& game = tableGame();
  if (game.text.empty()) {
    state.SkipWithError("the fixture game is missing or no table game");
    return;
  }
  int64_t peak = 0;
  int64_t cpu = 0;
  for (auto _ : state) {
    const Verdict verdict = verifyInChild(game, VerifyLimits{});
    if (!verdict.accepted) {
      state.SkipWithError(verdict.detail.c_str());
      return;
    }
    peak = std::max(peak, verdict.peakMemoryBytes);
    cpu += verdict.cpuMicroseconds;
  }
  report(state, game);
  const auto games = static_cast<double>(state.iterations());
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["child_cpu_ms"] = static_cast<double>(cpu) / 1000 / games;
  state.counters["games9000_per_cpu_s"] = games * static_cast<double>(game.endFrame + 1) /
                                          kLongGameFrames / (static_cast<double>(cpu) / 1e6);
}
BENCHMARK(VerifyTableGameInChild)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same game drawn frame by frame, as vel-replay plays it.
void ReplayTableGameDrawing(benchmark::State& state) {
  const Submission& game = tableGame();
  if (game.text.empty()) {
    state.SkipWithError("the fixture game is missing or no table game");
    return;
  }
  std::filesystem::current_path(VEL_GAME_DIR);
  for (auto _ : state) {
    const Verdict verdict = verifyDemo(game, ReplayMode{true, nullptr});
    if (!verdict.accepted) {
      state.SkipWithError(verdict.detail.c_str());
      return;
    }
  }
  report(state, game);
}
BENCHMARK(ReplayTableGameDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel::table
