// A game to poke at directly: a recording sound player, a painter that draws
// nothing, and helpers for the random generator.
#pragma once
#include <cstdint>
#include <vector>

#include "game/game.h"

namespace vel::test {

class RecordingEffects : public EffectPlayer {
 public:
  void playEffect(int effect) override { played.push_back(effect); }
  std::vector<int> played;
};

class SilentPainter : public FramePainter {
 public:
  void fillBackground(int32_t tile) override { backgrounds.push_back(tile); }
  void drawFarScenery(int32_t) override {}
  void drawFloorAndEggs() override {}
  void drawInkClouds() override {}
  void drawNestBack() override {}
  void drawCreatures() override {}
  void drawFrontScenery() override {}
  void drawHud() override {}
  void drawTitleScreen(TitleFrame) override { ++titleScreens; }
  int32_t presentFrame() override { return 0; }
  std::vector<int32_t> backgrounds;
  int titleScreens = 0;
};

// A world with no creatures and no eggs, in a running game; the generator
// starts where the program starts.
struct TestGame {
  TestGame() {
    game.sound = &effects;
    game.painter = &painter;
    world().onTitleScreen = 0;
  }
  TestGame(const TestGame&) = delete;
  TestGame& operator=(const TestGame&) = delete;

  WorldState& world() { return game.world; }
  std::vector<int>& played() { return effects.played; }

  Game game;
  RecordingEffects effects;
  SilentPainter painter;
};

// The generator's state after `draws` results from the program's start.
inline uint32_t stateAfter(int draws) {
  Rng rng;
  for (int i = 0; i < draws; ++i) rng.next();
  return rng.state();
}

}  // namespace vel::test
