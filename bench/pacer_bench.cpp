// How closely the desktop's pacer keeps 60 frames a second on this machine's
// real clock: 30 frames through WallClockPacer, each iteration. `late_us` is
// the mean time by which a frame started after its due time, `max_late_us`
// the worst; a busy machine shows here, never in the tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "platform/frame_pacer.h"

namespace vel {
namespace {

void BM_WallClockPacerThirtyFrames(benchmark::State& state) {
  int64_t lateSum = 0;
  int64_t lateMax = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    WallClockPacer pacer;
    pacer.waitForNextFrame();
    const int64_t start = WallClockPacer::nowUs();
    for (int64_t k = 1; k <= 30; ++k) {
      pacer.waitForNextFrame();
      const int64_t late = WallClockPacer::nowUs() - (start + k * 1'000'000 / 60);
      lateSum += late;
      lateMax = std::max(lateMax, late);
      ++frames;
    }
  }
  state.counters["late_us"] = static_cast<double>(lateSum) / static_cast<double>(frames);
  state.counters["max_late_us"] = static_cast<double>(lateMax);
}
BENCHMARK(BM_WallClockPacerThirtyFrames)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vel
