// A game's progress: picking up and delivering eggs, losing a carried egg,
// the next level, the victory, the end of a game and the title's frame.
#include "game/game.h"

namespace vel {

void updateEggs(Game& game) {
  WorldState& w = game.world;
  if (w.carryingEgg != 0) {
    if (w.playerY > kNestBelowY && w.scrollX < kNestReachScrollX) {
      w.carryingEgg = 0;
      w.score += kEggPoints;
      w.eggsSaved += 1;
      game.playEffect(fx::kDrop);
      checkLevelAdvance(game);
    }
    return;
  }
  // Only one egg can be carried: of several in reach, the lowest index is taken.
  const int32_t left = 2 * w.scrollX;
  for (int i = 0; i < kEggCount; ++i) {
    if (kEggContact.holds(left, w.playerY, w.eggX[i]) && w.eggPresent[i] != 0 &&
        w.carryingEgg == 0) {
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
  w.eggLostTimer = kEggLostFrames;
}

void checkLevelAdvance(Game& game) {
  WorldState& w = game.world;
  if (w.eggsLeft != 0) return;
  ++w.level;
  setupLevel(game);
  w.introTimer = kIntroFrames;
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
  game.painter->fillBackground(w.animCounter / kFramesPerAnimStep);
  if (w.victoryTimer == 0) endGame(game);
}

void testGameOver(Game& game) {
  if (game.world.energy < 0) endGame(game);
}

TitleFrame decideTitleFrame(Game& game) {
  WorldState& w = game.world;
  if (w.enteringName == 0) return TitleFrame::HighscoreList;
  if (w.score < w.highscores.highscoreScores[kHighscoreEntries - 1]) {
    w.score = 0;
    w.enteringName = 0;
    return TitleFrame::Nothing;
  }
  return TitleFrame::NamePrompt;
}

}  // namespace vel
