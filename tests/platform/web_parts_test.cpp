// The browser backend's two pieces of logic that need no browser: the page's
// key events as the desktop's key codes, and the frame pacing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/keys.h"
#include "platform/web/frame_pacer.h"
#include "platform/web/web_keys.h"

namespace vel {
namespace {

TEST(WebKeys, PageKeysBecomeTheDesktopsKeyCodes) {
  struct Case {
    const char* key;
    const char* code;
    uint32_t expected;
  };
  const Case cases[] = {
      {"a", "KeyA", 0x41},
      {"A", "KeyA", 0x41},  // with Shift
      {"z", "KeyY", 0x5A},  // a German layout: the letter typed counts
      {"7", "Digit7", 0x37},
      {"&", "Digit1", 0x31},  // a symbol on the digit row: the key's place
      {"ü", "BracketLeft", 0xDB},
      {"Dead", "Equal", 0xBB},
      {"-", "Minus", 0xBD},
      {" ", "Space", vk::kSpace},
      {"Enter", "Enter", vk::kEnter},
      {"Enter", "NumpadEnter", vk::kEnter},
      {"Escape", "Escape", vk::kEscape},
      {"ArrowLeft", "ArrowLeft", vk::kLeft},
      {"ArrowUp", "ArrowUp", vk::kUp},
      {"ArrowRight", "ArrowRight", vk::kRight},
      {"ArrowDown", "ArrowDown", vk::kDown},
      {"F1", "F1", 0x70},
      {"F5", "F5", vk::kF5},
      {"F12", "F12", 0x7B},
      {"Control", "ControlRight", vk::kCtrl},
      {"Shift", "ShiftLeft", vk::kShift},
      {"4", "Numpad4", 0x64},
      {"ArrowLeft", "Numpad4", 0x64},  // Num Lock off: still the pad's 4
      {"+", "NumpadAdd", 0x6B},
      {"F13", "F13", 0},
      {"Meta", "MetaLeft", 0},
      {"Unidentified", "", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(virtualKeyForDom(c.key, c.code), c.expected) << c.key << " / " << c.code;
  }
  EXPECT_EQ(virtualKeyForDom(nullptr, nullptr), 0u);
}

// Frames run over one second of callbacks at the given refresh rate,
// starting at `start` ms.
int framesInOneSecond(double hz, double start = 1000.0) {
  FramePacer pacer;
  int frames = 0;
  const int callbacks = static_cast<int>(std::lround(hz));
  for (int i = 0; i < callbacks; ++i) frames += pacer.framesDue(start + i * 1000.0 / hz);
  return frames;
}

TEST(FramePacer, SixtyFramesASecondAtAnyRefreshRate) {
  for (const double hz : {30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0}) {
    EXPECT_NEAR(framesInOneSecond(hz), 60, 1) << hz << " Hz";
  }
}

TEST(FramePacer, AtMostOneFrameACallbackAboveSixtyHertz) {
  FramePacer pacer;
  for (int i = 0; i < 1440; ++i) EXPECT_LE(pacer.framesDue(i * 1000.0 / 144.0), 1) << i;
}

TEST(FramePacer, AfterAHiddenTabTheGameGoesOnWithoutRacing) {
  FramePacer pacer;
  int frames = 0;
  for (int i = 0; i < 60; ++i) frames += pacer.framesDue(i * 1000.0 / 60.0);
  EXPECT_EQ(frames, 60);
  // Ten seconds without a callback, then the tab is shown again.
  const double back = 11000.0;
  EXPECT_EQ(pacer.framesDue(back), 1);
  frames = 0;
  for (int i = 1; i <= 60; ++i) frames += pacer.framesDue(back + i * 1000.0 / 60.0);
  EXPECT_EQ(frames, 60);
}

TEST(FramePacer, ALateCallbackCatchesUpAFewFrames) {
  FramePacer pacer;
  for (int i = 0; i < 10; ++i) pacer.framesDue(i * 1000.0 / 60.0);
  // One callback 50 ms late: three frames were due meanwhile.
  EXPECT_EQ(pacer.framesDue(9 * 1000.0 / 60.0 + 50.0), 3);
}

}  // namespace
}  // namespace vel
