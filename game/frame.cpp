// One frame of the game: the timers, the level text, the player's swimming
// and stun, every creature's step in order, and the frame's picture.
#include "game/game.h"

namespace vel {

void stunPlayer(Game& game, int32_t dx) {
  WorldState& w = game.world;
  w.stunned = 1;
  w.stunTimer = kStunFrames;
  w.swimDx = dx;
  w.swimDy = kSinkSpeed;
}

void stepGame(Game& game) {
  WorldState& w = game.world;
  if (++w.animCounter > kLastAnimCount) w.animCounter = 0;
  if (w.crabBiteCooldown != 0) --w.crabBiteCooldown;
  if (w.eggLostTimer != 0) --w.eggLostTimer;
  // Kept: the frame that takes the stun to 0 leaves `stunned` set; the next
  // clears it.
  if (w.stunTimer != 0) {
    --w.stunTimer;
  } else {
    w.stunned = 0;
  }
  if (w.blueInkTimer != 0) --w.blueInkTimer;
  if (w.redInkTimer != 0) --w.redInkTimer;
  if (w.introTimer > 0) {
    --w.introTimer;
    if (w.introTimer == 1) w.eggsSaved = 0;
  }
  // Kept: swimming on ends the level text early, yet it still shows for two
  // frames.
  if (w.scrollX > kIntroCutScrollX && w.introTimer > 3) w.introTimer = 2;

  w.scrollX += w.swimDx;
  if (w.scrollX > kMaxScrollX) w.scrollX = kMaxScrollX;
  if (w.scrollX < 0) w.scrollX = 0;
  w.playerY += w.swimDy;
  if (w.stunTimer != 0 && w.playerY > kDriftStopY) w.swimDx = 0;
  if (w.stunTimer != 0 && w.playerY > kBumpY && w.swimDy > kSwimSpeed)
    game.playEffect(fx::kFloorBump);
  if (w.playerY > kMaxPlayerY) {
    w.playerY = kMaxPlayerY;
    w.swimDy = 0;
  }
  if (w.playerY < 0) w.playerY = 0;

  updateEggs(game);
  updateFish(game);
  updateSharks(game);
  updateOctopuses(game);
  updateSquids(game);
  updateCrabs(game);
}

int32_t runFrame(Game& game) {
  WorldState& w = game.world;
  FramePainter& painter = *game.painter;
  if (w.onTitleScreen == 0) {
    stepGame(game);
    painter.fillBackground(w.level);
    runVictoryCountdown(game);
    painter.drawFarScenery(w.level);
    painter.drawFloorAndEggs();
    painter.drawInkClouds();
    painter.drawNestBack();
    painter.drawCreatures();
    painter.drawFrontScenery();
    painter.drawHud();
    testGameOver(game);
  }
  // Kept: also when the game ended in this very frame, drawn and then covered
  // by the title.
  if (w.onTitleScreen != 0) painter.drawTitleScreen(decideTitleFrame(game));
  return painter.presentFrame();
}

}  // namespace vel
