#include "game/game.h"
#include "game/motion.h"

namespace vel {
namespace {

constexpr int32_t kSteerChance = 150;
// A fish's dy of 6 marks it as stunned and sinking.
constexpr int32_t kSinking = 6;
constexpr int32_t kLandingPoints = 15;
// A stunned fish scores only when it lands below a player swimming higher up.
constexpr int32_t kScoringPlayerY = 300;

void steerFish(Game& game, int i) {
  WorldState& w = game.world;
  if (game.rand() % kSteerChance == 0) w.fishDx[i] = evenSpeed(game.rand(), 2);
  // This also ends a sinking fish's stun: it may swim off before it lands.
  if (game.rand() % kSteerChance == 0) w.fishDy[i] = evenSpeed(game.rand(), 2);
  if (w.blueInkTimer != 0) w.fishDx[i] = fleeFrom(w.fishX[i], w.blueSquidX, kFleeSpeed);
}

void moveFish(WorldState& w, int i) {
  // While the level text shows, fish hold still but are still kept in range.
  if (w.introTimer == 0) w.fishX[i] += w.fishDx[i];
  reflect(w.fishX[i], w.fishDx[i], kMinX, kMaxX);
  if (w.introTimer == 0) w.fishY[i] += w.fishDy[i];
  if (w.fishDy[i] != kSinking) {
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
    if (w.fishDy[i] != kSinking) game.playEffect(fx::kPock);
    w.fishDy[i] = kSinking;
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
  // A level advance inside the loop refills the arrays; the loop goes on over
  // the new level's fish.
  for (int i = 0; i < kFishSlots; ++i) {
    if (w.fishActive[i] == 0) continue;
    steerFish(game, i);
    moveFish(w, i);
    if (fishTouchesPlayer(w, i)) touchFish(game, i);
  }
}

}  // namespace vel
