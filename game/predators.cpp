// Sharks, octopuses and crabs: the creatures that cost the player energy.
#include "game/game.h"
#include "game/motion.h"

namespace vel {
namespace {

// A shark or octopus touching the player. Kept: a lasting touch repeats this
// every frame; it drains energy each time but sounds only when the stun begins.
void hitPlayer(Game& game, int32_t dx) {
  WorldState& w = game.world;
  if (w.stunTimer == 0 && w.playerY < kSilentHitY) game.playEffect(fx::kSharkBite);
  stunPlayer(game, dx);
  w.energy -= kHitEnergy;
  dropCarriedEgg(game);
  checkLevelAdvance(game);
}

// Moves one swimmer that stays between x kMinX and kMaxX and y 0 and kMaxY. While
// the level text shows it holds still, but is still kept in range.
void swim(bool holdStill, int32_t& x, int32_t& y, int32_t& dx, int32_t& dy) {
  if (!holdStill) x += dx;
  reflect(x, dx, kMinX, kMaxX);
  if (!holdStill) y += dy;
  reflect(y, dy, 0, kMaxY);
}

// Speed towards the player's left edge; a creature right at it keeps its own.
int32_t approach(int32_t x, int32_t playerX, int32_t speed, int32_t current) {
  if (x < playerX) return speed;
  if (x > playerX) return -speed;
  return current;
}

void updateShark(Game& game, int i) {
  WorldState& w = game.world;
  if (game.rand() % kPredatorSteerChance == 0) w.sharkDx[i] = evenSpeed(game.rand(), kMaxSpeedX);
  if (game.rand() % kPredatorSteerChance == 0) w.sharkDy[i] = evenSpeed(game.rand(), kSteerSpeed);
  if (w.blueInkTimer != 0) w.sharkDx[i] = fleeFrom(w.sharkX[i], w.blueSquidX, kFleeSpeed);
  swim(w.introTimer != 0, w.sharkX[i], w.sharkY[i], w.sharkDx[i], w.sharkDy[i]);

  if (kSharkContact.holds(2 * w.scrollX, w.playerY, w.sharkX[i], w.sharkY[i])) {
    hitPlayer(game, w.sharkDx[i]);
  }
}

void updateOctopus(Game& game, int i) {
  WorldState& w = game.world;
  // Octopuses reconsider their course only now and then; most turns head for
  // the player.
  if (game.rand() % kPredatorSteerChance == 0) {
    w.octoDx[i] = approach(w.octoX[i], playerWorldX(w.scrollX), kSteerSpeed, w.octoDx[i]);
    if (game.rand() % kOctopusWanderChance == 0) w.octoDx[i] = evenSpeed(game.rand(), kSteerSpeed);
    if (game.rand() % kPredatorSteerChance == 0) w.octoDy[i] = evenSpeed(game.rand(), kSteerSpeed);
  }
  if (w.blueInkTimer != 0) w.octoDx[i] = fleeFrom(w.octoX[i], w.blueSquidX, kFleeSpeed);
  swim(w.introTimer != 0, w.octoX[i], w.octoY[i], w.octoDx[i], w.octoDy[i]);

  if (kOctopusContact.holds(2 * w.scrollX, w.playerY, w.octoX[i], w.octoY[i])) {
    hitPlayer(game, w.octoDx[i]);
  }
}

void updateCrab(Game& game, int i) {
  WorldState& w = game.world;
  if (game.rand() % kPredatorSteerChance == 0) w.crabDx[i] = evenSpeed(game.rand(), kSteerSpeed);
  if (w.blueInkTimer != 0) w.crabDx[i] = fleeFrom(w.crabX[i], w.blueSquidX, kCrabSpeed);
  // Kept: a stunned player draws the crabs in, even against the ink.
  if (w.stunTimer != 0) {
    w.crabDx[i] = approach(w.crabX[i], playerWorldX(w.scrollX), kCrabSpeed, w.crabDx[i]);
  }
  if (w.introTimer == 0) w.crabX[i] += w.crabDx[i];
  reflect(w.crabX[i], w.crabDx[i], kMinX, kMaxX);

  if (kCrabContact.holds(2 * w.scrollX, w.playerY, w.crabX[i])) {
    w.energy -= kCrabBiteEnergy;
    dropCarriedEgg(game);
    // The pause keeps a lasting bite, or several crabs at once, to one sound.
    if (w.crabBiteCooldown == 0) game.playEffect(fx::kCrab);
    w.crabBiteCooldown = kCrabBitePause;
    checkLevelAdvance(game);
  }
}

}  // namespace

// Kept: in each loop a level advance refills the arrays, and the loop goes on
// over the new level's creatures.
void updateSharks(Game& game) {
  for (int i = 0; i < kSharkSlots; ++i) {
    if (game.world.sharkActive[i] != 0) updateShark(game, i);
  }
}

void updateOctopuses(Game& game) {
  for (int i = 0; i < kOctoSlots; ++i) {
    if (game.world.octoActive[i] != 0) updateOctopus(game, i);
  }
}

void updateCrabs(Game& game) {
  for (int i = 0; i < kCrabSlots; ++i) {
    if (game.world.crabActive[i] != 0) updateCrab(game, i);
  }
}

}  // namespace vel
