// The game simulation: the world, its generator, and the steps of a frame.
// The simulation neither draws nor plays sounds itself; it asks the two
// small interfaces below, so it stays free of any platform.
#pragma once
#include <cstdint>

#include "game/rng.h"
#include "game/world_state.h"

namespace vel {

// Sound effect numbers.
namespace fx {
constexpr int kEgg = 0;        // an egg is picked up
constexpr int kSharkBite = 1;  // a shark or octopus hits; also after idle-path frames
constexpr int kDrop = 2;       // an egg is delivered
constexpr int kFloorBump = 3;  // the stunned player reaches the floor
constexpr int kCrab = 4;       // a crab bites
constexpr int kPock = 5;       // a fish is stunned under red ink
constexpr int kBock = 6;       // a fish hits the player
constexpr int kNewLevel = 7;   // a level other than the first is set up
constexpr int kInk = 8;        // a squid releases its ink
constexpr int kVictory = 9;    // the game is won
}  // namespace fx

class EffectPlayer {
 public:
  virtual ~EffectPlayer() = default;
  virtual void playEffect(int effect) = 0;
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
  virtual void drawTitleScreen() = 0;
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
// The game step alone (steps 1 to 19 of a frame), without drawing.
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
// The decision at the top of every title frame: true when the name prompt is
// to be drawn, false when the highscore list is to be drawn, and false with
// `drawNothingMore` set when the score did not qualify (nothing more this frame).
bool titleFrameShowsPrompt(Game& game, bool& drawNothingMore);

// Creatures.
void updateFish(Game& game);
void updateSharks(Game& game);
void updateOctopuses(Game& game);
void updateCrabs(Game& game);
void updateSquids(Game& game);

// Which squids a level has.
constexpr bool levelHasBlueSquid(int32_t level) {
  return level == 1 || level > 2;
}
constexpr bool levelHasRedSquid(int32_t level) {
  return level > 1;
}

}  // namespace vel
