// The two squids: nudging one scores and starts its ink.
#include "game/game.h"

namespace vel {
namespace {

bool nudges(const WorldState& w, int32_t squidX) {
  return kSquidContact.holds(2 * w.scrollX, w.playerY, squidX);
}

}  // namespace

void updateSquids(Game& game) {
  WorldState& w = game.world;
  // The used flag lets each squid score and start its ink only once, because nothing here clears
  // it again.
  if (levelHasBlueSquid(w.level) && nudges(w, w.blueSquidX) && w.blueSquidUsed == 0) {
    w.blueSquidUsed = 1;
    w.blueInkTimer = kBlueInkFrames;
    w.score += kNudgePoints;
    game.playEffect(fx::kInk);
  }
  // The red squid is checked on its own, so nudging both squids in one frame adds kNudgePoints
  // twice.
  if (levelHasRedSquid(w.level) && nudges(w, w.redSquidX) && w.redSquidUsed == 0) {
    w.redSquidUsed = 1;
    w.redInkTimer = kRedInkFrames;
    w.score += kNudgePoints;
    game.playEffect(fx::kInk);
  }
}

}  // namespace vel
