// A renderer over a headless display whose every blit is recorded, and a
// reader that turns recorded font blits back into text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "platform/bmp_decoder.h"
#include "platform/headless/headless_platform.h"
#include "render/game_display.h"
#include "render/renderer.h"

namespace vel::test {

struct RecordedBlit {
  Slot slot;
  Rect source;
  int32_t x;
  int32_t y;
};

class BlitRecorder : public BlitObserver {
 public:
  void onBlit(Slot slot, const Rect& source, int32_t x, int32_t y) override {
    blits.push_back({slot, source, x, y});
  }
  std::vector<RecordedBlit> blits;
};

// "Slot[left,top,right,bottom]@x,y", readable in a failed comparison.
std::string describe(const RecordedBlit& blit);
std::string blitText(Slot slot, Rect source, int32_t x, int32_t y);
std::vector<std::string> describeAll(const std::vector<RecordedBlit>& blits);

// The character a font cell shows, or 0 for a rectangle that is no cell.
char glyphAt(const Rect& source);

// The recorded blits as runs of writing: glyphs on one row 16 pixels apart
// make one run, "x,y:text" with x its leftmost cell (numbers are drawn right
// to left and come out in reading order). Any other blit is "[Slot]".
std::vector<std::string> transcript(const std::vector<RecordedBlit>& blits);

class RenderTest : public ::testing::Test {
 protected:
  RenderTest() { display.setBlitObserver(&recorder); }

  std::vector<std::string> calls() const { return describeAll(recorder.blits); }
  std::vector<std::string> writing() const { return transcript(recorder.blits); }

  HeadlessPresenter presenter;
  BmpImageDecoder decoder;
  GameDisplay display{presenter, decoder};
  Game game;
  WorldState& w = game.world;
  TextLimits limits{648, 526};
  Renderer renderer{display, game, limits};
  BlitRecorder recorder;
};

}  // namespace vel::test
