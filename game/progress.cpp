#include "game/game.h"

namespace vel {

void updateEggs(Game& /*game*/) {}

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
