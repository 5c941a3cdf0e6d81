// Small rules of motion that every creature loop shares.
#pragma once
#include <cstdint>

#include "game/rules.h"

namespace vel {

// Turns a creature back at the edge of its range: once v has left [lo, hi],
// the speed is negated and v moves back by twice the new speed, so a
// creature that overshot by less than its speed ends up inside again.
constexpr void reflect(int32_t& v, int32_t& d, int32_t lo, int32_t hi) {
  if (v < lo || v > hi) {
    d = -d;
    v += 2 * d;
  }
}

// The speed that carries a creature away from the blue squid: those at or left
// of it go left, all others right.
constexpr int32_t fleeFrom(int32_t x, int32_t squidX, int32_t speed) {
  return x <= squidX ? -speed : speed;
}

}  // namespace vel
