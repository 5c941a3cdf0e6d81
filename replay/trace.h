// The JSON Lines trace of a replay.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/world_state.h"
#include "render/game_display.h"

namespace vel {

struct TracedBlit {
  Slot slot;
  Rect source;
  int32_t x;
  int32_t y;
};

// One line: {"frame": K, "sounds": [...], "state": {...}[, "blits": [...]]}
void appendTraceLine(std::string& out, int64_t frame, const std::vector<int>& sounds,
                     const WorldState& world, int32_t soundOn, uint32_t rngState,
                     const std::vector<TracedBlit>* blits);

}  // namespace vel
