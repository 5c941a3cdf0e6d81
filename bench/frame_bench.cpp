// How long a frame takes headless: the game step, the drawing and the present
// into the back buffer; and how long start-up takes to load the files.
//
// Each frame benchmark also copies, with memcpy, as many pixels as the frame's
// blits cover (every blit's whole rectangle), timed on the same thread's CPU
// clock between frames. `copy_us` is that copy-bound time per frame and
// `ratio` the frame's time over it: how far drawing is from memory speed.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/level7.h"
#include "replay/session.h"

namespace vel {
namespace {

struct Bench {
  Bench() { std::filesystem::current_path(VEL_GAME_DIR); }
  bool start() { return session.loadWithoutWindow(); }
  void playLevel7(int32_t scrollX) { playLevel7At(session.program->game, scrollX); }

  HeadlessSession session;
  Program* program = session.program.get();
};

// Counts the blit calls a frame asks for and the pixels their rectangles hold.
struct BlitCounter : BlitObserver {
  void onBlit(Slot, const Rect& source, int32_t, int32_t) override {
    ++calls;
    pixels += static_cast<int64_t>(source.right - source.left) * (source.bottom - source.top);
  }
  int64_t calls = 0;
  int64_t pixels = 0;
};

int64_t threadCpuNanos() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times frames and, after each, a memcpy of as many pixels as the frame drew,
// screen by screen between two buffers the size of the back buffer.
class FrameMeter {
 public:
  explicit FrameMeter(GameDisplay& display) : display_(display) {
    display_.setBlitObserver(&blits_);
  }
  ~FrameMeter() { display_.setBlitObserver(nullptr); }
  FrameMeter(const FrameMeter&) = delete;
  FrameMeter& operator=(const FrameMeter&) = delete;

  template <typename Frame>
  void frame(benchmark::State& state, Frame&& run) {
    const int64_t pixelsBefore = blits_.pixels;
    const int64_t start = threadCpuNanos();
    run();
    const int64_t drawn = threadCpuNanos();
    state.PauseTiming();
    const int64_t copyStart = threadCpuNanos();
    copy(blits_.pixels - pixelsBefore);
    copyNanos_ += threadCpuNanos() - copyStart;
    frameNanos_ += drawn - start;
    state.ResumeTiming();
  }

  void report(benchmark::State& state) const {
    const auto frames = static_cast<double>(state.iterations());
    if (frames == 0) return;
    state.counters["blits/frame"] = static_cast<double>(blits_.calls) / frames;
    state.counters["px/frame"] = static_cast<double>(blits_.pixels) / frames;
    state.counters["copy_us"] = static_cast<double>(copyNanos_) / frames / 1000.0;
    state.counters["frame_us"] = static_cast<double>(frameNanos_) / frames / 1000.0;
    if (copyNanos_ > 0) {
      state.counters["ratio"] = static_cast<double>(frameNanos_) / static_cast<double>(copyNanos_);
    }
  }

 private:
  void copy(int64_t pixels) {
    while (pixels > 0) {
      const auto chunk = static_cast<size_t>(std::min<int64_t>(pixels, kScreen));
      std::memcpy(to_.data(), from_.data(), chunk * sizeof(uint16_t));
      benchmark::DoNotOptimize(to_.data());
      benchmark::ClobberMemory();
      pixels -= static_cast<int64_t>(chunk);
    }
  }

  static constexpr int64_t kScreen = static_cast<int64_t>(kScreenWidth) * kScreenHeight;
  GameDisplay& display_;
  BlitCounter blits_;
  std::vector<uint16_t> from_ = std::vector<uint16_t>(kScreen, 0x1234);
  std::vector<uint16_t> to_ = std::vector<uint16_t>(kScreen, 0);
  int64_t frameNanos_ = 0;
  int64_t copyNanos_ = 0;
};

void BM_TitleFrame(benchmark::State& state) {
  Bench bench;
  if (!bench.start()) return state.SkipWithError("cannot load the game's files");
  FrameMeter meter(bench.program->gameDisplay);
  for (auto _ : state) meter.frame(state, [&] { runFrame(bench.program->game); });
  meter.report(state);
}
BENCHMARK(BM_TitleFrame);

// Whole game frames of level 7 at several camera positions.
void BM_Level7Frame(benchmark::State& state) {
  Bench bench;
  if (!bench.start()) return state.SkipWithError("cannot load the game's files");
  bench.playLevel7(static_cast<int32_t>(state.range(0)));
  WorldState& w = bench.program->game.world;
  FrameMeter meter(bench.program->gameDisplay);
  for (auto _ : state) {
    if (w.onTitleScreen != 0) bench.playLevel7(static_cast<int32_t>(state.range(0)));
    meter.frame(state, [&] { runFrame(bench.program->game); });
  }
  meter.report(state);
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
