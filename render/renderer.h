// Draws a frame's picture from the world state: scenery, sprites, text. It
// only reads the game; every decision that changes the world is the game's.
#pragma once
#include <cstdint>

#include "game/game.h"
#include "render/game_display.h"

namespace vel {

// The owner window's outer size, which the text writer uses as its wrapping
// and stopping limits.
struct TextLimits {
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
};

class Renderer : public FramePainter {
 public:
  Renderer(GameDisplay& display, const Game& game, const TextLimits& limits)
      : display_(display), game_(game), limits_(limits) {}

  // Blits cut to the 640 x 480 screen; false when the block lay wholly outside.
  bool blitClipped(int32_t x, int32_t y, Slot slot, int32_t w, int32_t h, int32_t left,
                   int32_t top);
  bool blitClippedTopLeft(int32_t x, int32_t y, Slot slot, int32_t w, int32_t h);

  // Text and numbers from the font sheet.
  bool drawText(int32_t x, int32_t y, const char* text);
  bool drawNumber(int32_t x, int32_t y, int32_t value);

  void fillBackground(int32_t tile) override;
  void drawFarScenery(int32_t level) override;
  void drawFloorAndEggs() override;
  void drawInkClouds() override;
  void drawNestBack() override;
  void drawCreatures() override;
  void drawFrontScenery() override;
  void drawHud() override;
  void drawTitleScreen(TitleFrame shows) override;
  int32_t presentFrame() override;

  // How the title tells a new player to start; a host without a space bar
  // (a touch screen) names its own way.
  static constexpr const char* kStartHint = "Start: Leertaste";
  const char* startHint = kStartHint;

 private:
  void drawPlayer();
  void drawSquid(Slot sheet, int32_t squidX, bool used);
  void drawPlayingHud();
  void drawIntro();
  void drawHighscoreList();
  void drawNamePrompt();

  GameDisplay& display_;
  const Game& game_;
  const TextLimits& limits_;
};

}  // namespace vel
