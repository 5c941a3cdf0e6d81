// Laying out a level: the player's start, the floor, backdrop and
// decorations, the eggs, and every creature, in the order of their draws.
#include "game/game.h"

namespace vel {

void setupLevel(Game& game) {
  WorldState& w = game.world;
  w.swimDx = 0;
  w.swimDy = 0;
  w.scrollX = kStartScrollX;
  w.playerY = kStartPlayerY;
  w.energy = kStartEnergy;
  w.eggsLeft = kEggCount;
  if (w.level != 0) game.playEffect(fx::kNewLevel);
  if (w.level == kLevelCount) {
    // Asked for a ninth level: the game is won. The victory runs in a fresh
    // layout of the last level.
    w.victoryTimer = kVictoryFrames;
    w.level = kLastLevel;
    game.playEffect(fx::kVictory);
  }

  for (int i = 0; i < kFloorTiles; ++i) w.floorTiles[i] = game.rand() % kFloorTileCodes;
  for (int i = 0; i < kBackdropColumns; ++i) w.backdropColumns[i] = game.rand() % kBackdropCodes;
  for (int i = 0; i < kDecorSlots; ++i) w.decorSlots[i] = game.rand() % kDecorCodes;
  w.decorSlots[kNestSlot] = kNestCode;

  for (int i = 0; i < kEggCount; ++i) {
    w.eggX[i] = kEggSpreadX.pick(game.rand());
    w.eggPresent[i] = 1;
  }

  for (int i = 0; i < kFishSlots; ++i) {
    w.fishX[i] = kFishSpreadX.pick(game.rand());
    w.fishY[i] = kSwimmerSpreadY.pick(game.rand());
    w.fishDx[i] = evenSpeed(game.rand(), kMaxSpeedX);
    w.fishDy[i] = evenSpeed(game.rand(), kMaxSpeedY);
    w.fishActive[i] = i < activeFish(w.level) ? 1 : 0;
    w.fishKind[i] = game.rand() % kFishKinds;
  }

  for (int i = 0; i < kSharkSlots; ++i) {
    w.sharkX[i] = kSharkSpreadX.pick(game.rand());
    w.sharkY[i] = kSwimmerSpreadY.pick(game.rand());
    w.sharkDx[i] = evenSpeed(game.rand(), kMaxSpeedX);
    w.sharkDy[i] = evenSpeed(game.rand(), kMaxSpeedY);
    w.sharkActive[i] = i < activeSharks(w.level) ? 1 : 0;
  }

  // Kept: a level without a squid keeps that squid's old position (and draws
  // nothing for it).
  if (levelHasBlueSquid(w.level)) w.blueSquidX = kSquidSpreadX.pick(game.rand());
  w.blueSquidUsed = 0;
  if (levelHasRedSquid(w.level)) w.redSquidX = kSquidSpreadX.pick(game.rand());
  w.redSquidUsed = 0;

  for (int i = 0; i < kCrabSlots; ++i) {
    w.crabX[i] = kCrabSpreadX.pick(game.rand());
    w.crabDx[i] = evenSpeed(game.rand(), kMaxSpeedX);
    w.crabActive[i] = i < activeCrabs(w.level) ? 1 : 0;
    game.rand();  // Kept: drawn and not used, it keeps its place in the sequence.
  }

  for (int i = 0; i < kOctoSlots; ++i) {
    w.octoX[i] = kOctopusSpreadX.pick(game.rand());
    w.octoY[i] = kSwimmerSpreadY.pick(game.rand());
    w.octoDx[i] = evenSpeed(game.rand(), kMaxSpeedX);
    w.octoDy[i] = evenSpeed(game.rand(), kMaxSpeedY);
    w.octoActive[i] = i < activeOctopuses(w.level) ? 1 : 0;
  }
}

}  // namespace vel
