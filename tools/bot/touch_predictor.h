// Foresees when a creature would touch the player, with the game's own
// contact windows widened a little, since courses change.
#pragma once
#include "game/world_state.h"

namespace vel {

// How far ahead the prediction looks, in frames.
constexpr int kTouchHorizon = 14;

// Which kinds of touch count; a bot that wants to lose its egg to a fish or a
// crab leaves that kind out.
struct TouchKinds {
  bool fish = true;
  bool crabs = true;
};

// Frames until the first touch if the player swims (dx, dy) and every
// creature keeps its course; kTouchHorizon + 1 when none is foreseen.
int firstTouch(const WorldState& w, int dx, int dy, TouchKinds kinds);

}  // namespace vel
