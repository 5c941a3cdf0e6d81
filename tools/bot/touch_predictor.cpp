// Foreseeing a creature's touch with the game's contact windows, widened.
#include "tools/bot/touch_predictor.h"

#include <algorithm>

namespace vel {
namespace {

// The windows, widened by a few pixels on every side.
constexpr ContactWindow kFish = kFishContact.widened(8, 6);
constexpr ContactWindow kShark = kSharkContact.widened(8, 6);
constexpr ContactWindow kOctopus = kOctopusContact.widened(8, 6);
// Crabs get their own window type and are widened by 8 and 2, where fish, sharks and octopuses are
// widened by 8 and 6.
constexpr FloorContact kCrab = kCrabContact.widened(8, 2);

}  // namespace

// Moves the player one frame at a time, clamped to the world's bounds. At each frame it tests
// every active creature at its straight-line position after t frames, and returns the first frame
// with any hit.
int firstTouch(const WorldState& w, int dx, int dy, TouchKinds kinds) {
  int32_t s = w.scrollX;
  int32_t y = w.playerY;
  for (int t = 1; t <= kTouchHorizon; ++t) {
    s = std::clamp(s + kSwimSpeed * dx, 0, kMaxScrollX);
    y = std::clamp(y + kSwimSpeed * dy, 0, kMaxPlayerY);
    // The windows are given twice the camera position as the player's x.
    const int32_t left = 2 * s;
    // While the level text shows, the creatures hold still.
    const bool still = w.introTimer > t;
    // Straight-line extrapolation: the start plus velocity times t, or the start unchanged while
    // the level text holds the creatures still.
    auto at = [&](int32_t v, int32_t d) { return still ? v : v + d * t; };
    if (kinds.fish) {
      for (int i = 0; i < kFishSlots; ++i) {
        if (w.fishActive[i] == 0) continue;
        if (kFish.holds(left, y, at(w.fishX[i], w.fishDx[i]), at(w.fishY[i], w.fishDy[i]))) {
          return t;
        }
      }
    }
    // Sharks and octopuses always count; only fish and crabs can be left out through `kinds`.
    for (int i = 0; i < kSharkSlots; ++i) {
      if (w.sharkActive[i] == 0) continue;
      if (kShark.holds(left, y, at(w.sharkX[i], w.sharkDx[i]), at(w.sharkY[i], w.sharkDy[i]))) {
        return t;
      }
    }
    for (int i = 0; i < kOctoSlots; ++i) {
      if (w.octoActive[i] == 0) continue;
      if (kOctopus.holds(left, y, at(w.octoX[i], w.octoDx[i]), at(w.octoY[i], w.octoDy[i]))) {
        return t;
      }
    }
    if (kinds.crabs) {
      for (int i = 0; i < kCrabSlots; ++i) {
        if (w.crabActive[i] == 0) continue;
        if (kCrab.holds(left, y, at(w.crabX[i], w.crabDx[i]))) return t;
      }
    }
  }
  return kTouchHorizon + 1;
}

}  // namespace vel
