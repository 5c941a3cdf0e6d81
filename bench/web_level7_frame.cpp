// The level-7 frame of vel_bench's BM_Level7Frame/1000, timed in the browser,
// where Google Benchmark is not at hand: the same set-up, then a fixed number
// of frames timed with the page's clock. scripts/measure-web runs it.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "bench/level7.h"
#include "replay/session.h"

int main() {
  if (::chdir("/vel") != 0) return 1;
  vel::HeadlessSession session;
  if (!session.loadWithoutWindow()) return 1;
  vel::Game& game = session.program->game;
  vel::playLevel7At(game, 1000);
  vel::WorldState& w = game.world;
  double best = 1e30;
  // Five rounds; the fastest stands for the frame, as the least disturbed.
  for (int round = 0; round < 5; ++round) {
    constexpr int kFrames = 2000;
    const double begun = emscripten_get_now();
    for (int i = 0; i < kFrames; ++i) {
      if (w.onTitleScreen != 0) vel::playLevel7At(game, 1000);
      vel::runFrame(game);
    }
    const double perFrameUs = (emscripten_get_now() - begun) * 1000.0 / kFrames;
    if (perFrameUs < best) best = perFrameUs;
  }
  EM_ASM({ window.velBenchMicroseconds = $0; }, best);
  std::printf("level-7 frame: %.1f us\n", best);
  return 0;
}
