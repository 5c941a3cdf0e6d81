// The game simulation: the world, its generator, and the steps of a frame.
// The simulation neither draws nor plays sounds itself; it asks the two
// small interfaces below, so it stays free of any platform.
#pragma once
#include <cstdint>

#include "game/effects.h"
#include "game/rng.h"
#include "game/rules.h"
#include "game/world_state.h"

namespace vel {

class EffectPlayer {
 public:
  virtual ~EffectPlayer() = default;
  virtual void playEffect(int effect) = 0;
};

// What a title frame shows over the title picture, decided by the frame
// routine before the painter draws it.
enum class TitleFrame {
  HighscoreList,
  NamePrompt,
  // A score that did not qualify: nothing over the title picture this frame.
  Nothing,
};

// The drawing steps of a frame, in the order the frame calls them.
class FramePainter {
 public:
  virtual ~FramePainter() = default;
  virtual void fillBackground(int32_t tile) = 0;
  virtual void drawFarScenery(int32_t level) = 0;
  virtual void drawFloorAndEggs() = 0;
  virtual void drawInkClouds() = 0;
  virtual void drawNestBack() = 0;
  virtual void drawCreatures() = 0;
  virtual void drawFrontScenery() = 0;
  virtual void drawHud() = 0;
  virtual void drawTitleScreen(TitleFrame shows) = 0;
  virtual int32_t presentFrame() = 0;
};

struct Game {
  WorldState world;
  Rng rng;
  EffectPlayer* sound = nullptr;
  FramePainter* painter = nullptr;

  int32_t rand() { return rng.next(); }
  void playEffect(int effect) {
    if (sound != nullptr) sound->playEffect(effect);
  }
};

// Level setup.
void setupLevel(Game& game);

// One frame: the game step when a game runs, its picture, the title screen
// when it shows, and the present. Returns the present's result.
int32_t runFrame(Game& game);
// The game step alone, without drawing.
void stepGame(Game& game);
void stunPlayer(Game& game, int32_t dx);

// Eggs, nest and progress.
void updateEggs(Game& game);
void dropCarriedEgg(Game& game);
void checkLevelAdvance(Game& game);
void endGame(Game& game);
// The victory countdown of a game frame; runs between the two background fills.
void runVictoryCountdown(Game& game);
// The game-over test at the end of a game frame.
void testGameOver(Game& game);
// The decision at the top of every title frame. A score too low for the table
// ends the name entry here, resetting the score, and the frame shows nothing
// over the title picture.
TitleFrame decideTitleFrame(Game& game);

// Creatures.
void updateFish(Game& game);
void updateSharks(Game& game);
void updateOctopuses(Game& game);
void updateCrabs(Game& game);
void updateSquids(Game& game);

}  // namespace vel
