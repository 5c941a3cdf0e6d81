// The fish: their steering, swimming and landing, and what a touch does
// (stuns the player, or under red ink the fish).
#include "game/game.h"
#include "game/motion.h"

namespace vel {
namespace {

void steerFish(Game& game, int i) {
  WorldState& w = game.world;
  if (game.rand() % kFishSteerChance == 0) w.fishDx[i] = evenSpeed(game.rand(), kSteerSpeed);
  // Kept: this also ends a sinking fish's stun; it may swim off before it lands.
  if (game.rand() % kFishSteerChance == 0) w.fishDy[i] = evenSpeed(game.rand(), kSteerSpeed);
  if (w.blueInkTimer != 0) w.fishDx[i] = fleeFrom(w.fishX[i], w.blueSquidX, kFleeSpeed);
}

void moveFish(WorldState& w, int i) {
  // While the level text shows, fish hold still but are still kept in range.
  if (w.introTimer == 0) w.fishX[i] += w.fishDx[i];
  reflect(w.fishX[i], w.fishDx[i], kMinX, kMaxX);
  if (w.introTimer == 0) w.fishY[i] += w.fishDy[i];
  if (w.fishDy[i] != kFishSinkSpeed) {
    reflect(w.fishY[i], w.fishDy[i], 0, kMaxY);
  } else if (w.fishY[i] > kMaxY) {
    w.fishY[i] = kMaxY;
    w.fishDy[i] = 0;
    if (w.playerY < kScoringPlayerY) w.score += kLandingPoints;
  }
}

bool fishTouchesPlayer(const WorldState& w, int i) {
  return kFishContact.holds(2 * w.scrollX, w.playerY, w.fishX[i], w.fishY[i]);
}

void touchFish(Game& game, int i) {
  WorldState& w = game.world;
  if (w.redInkTimer != 0) {
    // Under red ink the player stuns the fish instead.
    if (w.fishDy[i] != kFishSinkSpeed) game.playEffect(fx::kPock);
    w.fishDy[i] = kFishSinkSpeed;
    return;
  }
  if (w.stunTimer == 0 && w.playerY < kSilentHitY) game.playEffect(fx::kBock);
  stunPlayer(game, w.fishDx[i]);
  dropCarriedEgg(game);
  checkLevelAdvance(game);
}

}  // namespace

void updateFish(Game& game) {
  WorldState& w = game.world;
  // Kept: a level advance inside the loop refills the arrays, and the loop
  // goes on over the new level's fish.
  for (int i = 0; i < kFishSlots; ++i) {
    if (w.fishActive[i] == 0) continue;
    steerFish(game, i);
    moveFish(w, i);
    if (fishTouchesPlayer(w, i)) touchFish(game, i);
  }
}

}  // namespace vel
