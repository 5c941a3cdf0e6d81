// The deep level the frame benchmarks time, on the desktop and in the browser.
#pragma once
#include <cstdint>

#include "game/game.h"

namespace vel {

// A level-7 game past its intro, scrolled to scrollX, with energy that will
// not run out.
inline void playLevel7At(Game& game, int32_t scrollX) {
  WorldState& w = game.world;
  w.onTitleScreen = 0;
  w.level = 7;
  setupLevel(game);
  w.introTimer = 0;
  w.energy = 1 << 30;
  w.scrollX = scrollX;
}

}  // namespace vel
