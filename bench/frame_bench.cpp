// How long a frame takes headless: the game step, the drawing and the present
// into the back buffer; and how long start-up takes to load the files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/program.h"
#include "platform/bmp_decoder.h"
#include "platform/headless/headless_platform.h"

namespace vel {
namespace {

struct Bench {
  Bench() {
    std::filesystem::current_path(VEL_GAME_DIR);
    program = std::make_unique<Program>(platform);
  }
  bool start() {
    if (failed(program->soundBank.init())) return false;
    setupLevel(program->game);
    return !failed(program->gameDisplay.createDisplayAndSurfaces());
  }
  // A level-7 game past its intro, with energy that will not run out.
  void playLevel7(int32_t scrollX) {
    WorldState& w = program->game.world;
    w.onTitleScreen = 0;
    w.level = 7;
    setupLevel(program->game);
    w.introTimer = 0;
    w.energy = 1 << 30;
    w.scrollX = scrollX;
  }

  HeadlessWindows windows;
  HeadlessPresenter presenter;
  BmpImageDecoder images;
  HeadlessSound sound;
  Platform platform{windows, presenter, images, sound};
  std::unique_ptr<Program> program;
};

// Counts the blit calls a frame asks for.
struct BlitCounter : BlitObserver {
  void onBlit(Slot, const Rect&, int32_t, int32_t) override { ++calls; }
  int64_t calls = 0;
};

void BM_TitleFrame(benchmark::State& state) {
  Bench bench;
  if (!bench.start()) return state.SkipWithError("cannot load the game's files");
  for (auto _ : state) runFrame(bench.program->game);
}
BENCHMARK(BM_TitleFrame);

// Whole game frames of level 7 at several camera positions.
void BM_Level7Frame(benchmark::State& state) {
  Bench bench;
  if (!bench.start()) return state.SkipWithError("cannot load the game's files");
  bench.playLevel7(static_cast<int32_t>(state.range(0)));
  WorldState& w = bench.program->game.world;
  BlitCounter blits;
  bench.program->gameDisplay.setBlitObserver(&blits);
  for (auto _ : state) {
    if (w.onTitleScreen != 0) bench.playLevel7(static_cast<int32_t>(state.range(0)));
    runFrame(bench.program->game);
  }
  state.counters["blits/frame"] =
      static_cast<double>(blits.calls) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Level7Frame)->Arg(10)->Arg(1000)->Arg(2000)->Arg(3776);

// The game step alone of level 7, every creature active.
void BM_Level7StepOnly(benchmark::State& state) {
  Bench bench;
  if (!bench.start()) return state.SkipWithError("cannot load the game's files");
  bench.playLevel7(1000);
  WorldState& w = bench.program->game.world;
  for (auto _ : state) {
    if (w.onTitleScreen != 0 || w.energy < 0) bench.playLevel7(1000);
    stepGame(bench.program->game);
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Level7StepOnly);

void BM_StartupLoad(benchmark::State& state) {
  for (auto _ : state) {
    Bench bench;
    if (!bench.start()) return state.SkipWithError("cannot load the game's files");
  }
}
BENCHMARK(BM_StartupLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vel

BENCHMARK_MAIN();
