#include "game/game.h"

namespace vel {

void updateEggs(Game& game) {
  WorldState& w = game.world;
  if (w.carryingEgg != 0) {
    // The nest is found by the camera position alone, at the level's left end.
    if (w.playerY > 350 && w.scrollX < 50) {
      w.carryingEgg = 0;
      w.score += 10;
      w.eggsSaved += 1;
      game.playEffect(fx::kDrop);
      checkLevelAdvance(game);
    }
    return;
  }
  // Only one egg can be carried: of several in reach, the lowest index is taken.
  const int32_t left = 2 * w.scrollX;
  for (int i = 0; i < kEggCount; ++i) {
    if (left + 256 < w.eggX[i] && w.eggX[i] < left + 320 && w.playerY > 400 &&
        w.eggPresent[i] != 0 && w.carryingEgg == 0) {
      game.playEffect(fx::kEgg);
      w.eggPresent[i] = 0;
      w.carryingEgg = 1;
      w.eggsLeft -= 1;
    }
  }
}

void dropCarriedEgg(Game& game) {
  WorldState& w = game.world;
  if (w.carryingEgg == 0) return;
  w.carryingEgg = 0;
  w.eggLostTimer = 60;
}

void checkLevelAdvance(Game& game) {
  WorldState& w = game.world;
  if (w.eggsLeft != 0) return;
  ++w.level;
  setupLevel(game);
  w.introTimer = 5000;
}

void endGame(Game& game) {
  WorldState& w = game.world;
  w.onTitleScreen = 1;
  w.enteringName = 1;
  w.highestLevel = w.level;
}

void runVictoryCountdown(Game& game) {
  WorldState& w = game.world;
  if (w.victoryTimer == 0) return;
  --w.victoryTimer;
  game.painter->fillBackground(w.animCounter / 8);
  if (w.victoryTimer == 0) endGame(game);
}

void testGameOver(Game& game) {
  if (game.world.energy < 0) endGame(game);
}

bool titleFrameShowsPrompt(Game& game, bool& drawNothingMore) {
  WorldState& w = game.world;
  drawNothingMore = false;
  if (w.enteringName == 0) return false;
  if (w.score < w.highscores.highscoreScores[kHighscoreEntries - 1]) {
    w.score = 0;
    w.enteringName = 0;
    drawNothingMore = true;
    return false;
  }
  return true;
}

}  // namespace vel
