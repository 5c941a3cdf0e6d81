#include "game/game.h"

namespace vel {
namespace {

constexpr int32_t kNudgePoints = 50;
constexpr int32_t kBlueInkFrames = 500;
constexpr int32_t kRedInkFrames = 1500;
// The player must be down at the squid, which stands on the floor.
constexpr int32_t kNudgeMinY = 350;

bool nudges(const WorldState& w, int32_t squidX) {
  const int32_t left = 2 * w.scrollX;
  return left + 224 < squidX && squidX < left + 352 && w.playerY > kNudgeMinY;
}

}  // namespace

void updateSquids(Game& game) {
  WorldState& w = game.world;
  if (levelHasBlueSquid(w.level) && nudges(w, w.blueSquidX) && w.blueSquidUsed == 0) {
    w.blueSquidUsed = 1;
    w.blueInkTimer = kBlueInkFrames;
    w.score += kNudgePoints;
    game.playEffect(fx::kInk);
  }
  if (levelHasRedSquid(w.level) && nudges(w, w.redSquidX) && w.redSquidUsed == 0) {
    w.redSquidUsed = 1;
    w.redInkTimer = kRedInkFrames;
    w.score += kNudgePoints;
    game.playEffect(fx::kInk);
  }
}

}  // namespace vel
