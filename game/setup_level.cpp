#include "game/game.h"

namespace vel {

void setupLevel(Game& game) {
  WorldState& w = game.world;
  w.swimDx = 0;
  w.swimDy = 0;
  w.scrollX = 10;
  w.playerY = 300;
  w.energy = 1000;
  w.eggsLeft = 10;
  if (w.level != 0) game.playEffect(fx::kNewLevel);
  if (w.level == 8) {
    // Asked for a ninth level: the game is won. The victory runs in a fresh
    // layout of the last level.
    w.victoryTimer = 500;
    w.level = 7;
    game.playEffect(fx::kVictory);
  }

  for (int i = 0; i < kFloorTiles; ++i) w.floorTiles[i] = game.rand() % 25;
  for (int i = 0; i < kBackdropColumns; ++i) w.backdropColumns[i] = game.rand() % 6;
  for (int i = 0; i < kDecorSlots; ++i) w.decorSlots[i] = game.rand() % 9;
  w.decorSlots[1] = 9;  // the anemone that is the nest

  for (int i = 0; i < kEggCount; ++i) {
    w.eggX[i] = game.rand() % 7000 + 700;
    w.eggPresent[i] = 1;
  }

  for (int i = 0; i < kFishSlots; ++i) {
    w.fishX[i] = game.rand() % 7300 + 700;
    w.fishY[i] = game.rand() % 400;
    w.fishDx[i] = game.rand() % 5 * 2 - 4;
    w.fishDy[i] = game.rand() % 3 * 2 - 2;
    w.fishActive[i] = i < w.level * 4 + 8 ? 1 : 0;
    w.fishKind[i] = game.rand() % 3;
  }

  for (int i = 0; i < kSharkSlots; ++i) {
    w.sharkX[i] = game.rand() % 7000 + 800;
    w.sharkY[i] = game.rand() % 400;
    w.sharkDx[i] = game.rand() % 5 * 2 - 4;
    w.sharkDy[i] = game.rand() % 3 * 2 - 2;
    w.sharkActive[i] = i < w.level - 1 ? 1 : 0;
  }

  // A level without a squid keeps that squid's old position and draws nothing for it.
  if (levelHasBlueSquid(w.level)) w.blueSquidX = game.rand() % 2000 + 3000;
  w.blueSquidUsed = 0;
  if (levelHasRedSquid(w.level)) w.redSquidX = game.rand() % 2000 + 3000;
  w.redSquidUsed = 0;

  for (int i = 0; i < kCrabSlots; ++i) {
    w.crabX[i] = game.rand() % 7300 + 700;
    w.crabDx[i] = game.rand() % 5 * 2 - 4;
    w.crabActive[i] = i < w.level + 2 ? 1 : 0;
    game.rand();  // drawn and not used; it keeps its place in the sequence
  }

  for (int i = 0; i < kOctoSlots; ++i) {
    w.octoX[i] = game.rand() % 7000 + 800;
    w.octoY[i] = game.rand() % 400;
    w.octoDx[i] = game.rand() % 5 * 2 - 4;
    w.octoDy[i] = game.rand() % 3 * 2 - 2;
    w.octoActive[i] = i < w.level - 2 ? 1 : 0;
  }
}

}  // namespace vel
