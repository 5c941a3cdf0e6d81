// The browser backend's logic that needs no browser: the page's key events
// as the desktop's key codes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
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

}  // namespace
}  // namespace vel
