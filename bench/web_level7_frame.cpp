// The level-7 frame of vel_bench's BM_Level7Frame/1000, timed in the browser,
// where Google Benchmark is not at hand: the same set-up, then a fixed number
// of frames timed with the page's clock. scripts/measure-web runs it.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/program.h"
#include "platform/bmp_decoder.h"
#include "platform/headless/headless_platform.h"

namespace {

struct Bench {
  vel::HeadlessWindows windows;
  vel::HeadlessPresenter presenter;
  vel::BmpImageDecoder images;
  vel::HeadlessSound sound;
  vel::Platform platform{windows, presenter, images, sound};
  std::unique_ptr<vel::Program> program = std::make_unique<vel::Program>(platform);

  void playLevel7() {
    vel::WorldState& w = program->game.world;
    w.onTitleScreen = 0;
    w.level = 7;
    setupLevel(program->game);
    w.introTimer = 0;
    w.energy = 1 << 30;
    w.scrollX = 1000;
  }
};

}  // namespace

int main() {
  if (::chdir("/vel") != 0) return 1;
  Bench bench;
  if (vel::failed(bench.program->soundBank.init())) return 1;
  vel::setupLevel(bench.program->game);
  if (vel::failed(bench.program->gameDisplay.createDisplayAndSurfaces())) return 1;
  bench.playLevel7();
  vel::WorldState& w = bench.program->game.world;
  double best = 1e30;
  // Five rounds; the fastest stands for the frame, as the least disturbed.
  for (int round = 0; round < 5; ++round) {
    constexpr int kFrames = 2000;
    const double begun = emscripten_get_now();
    for (int i = 0; i < kFrames; ++i) {
      if (w.onTitleScreen != 0) bench.playLevel7();
      vel::runFrame(bench.program->game);
    }
    const double perFrameUs = (emscripten_get_now() - begun) * 1000.0 / kFrames;
    if (perFrameUs < best) best = perFrameUs;
  }
  EM_ASM({ window.velBenchMicroseconds = $0; }, best);
  std::printf("level-7 frame: %.1f us\n", best);
  return 0;
}
