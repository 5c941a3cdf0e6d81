// The page's key events as the game's virtual-key codes.
#include "platform/web/web_keys.h"

#include <cstring>
#include <iterator>

#include "platform/keys.h"

namespace vel {
namespace {

struct Named {
  const char* name;
  uint32_t code;
};

// Keys by their name in the key value; one entry per name.
constexpr Named kByKey[] = {
    {"ArrowLeft", vk::kLeft},
    {"ArrowUp", vk::kUp},
    {"ArrowRight", vk::kRight},
    {"ArrowDown", vk::kDown},
    {" ", vk::kSpace},
    {"Enter", vk::kEnter},
    {"Escape", vk::kEscape},
    {"Backspace", vk::kBack},
    {"Tab", vk::kTab},
    {"Shift", vk::kShift},
    {"Control", vk::kCtrl},
    {"Alt", vk::kAlt},
    {"Pause", 0x13},
    {"CapsLock", 0x14},
    {"PageUp", 0x21},
    {"PageDown", 0x22},
    {"End", 0x23},
    {"Home", 0x24},
    {"Insert", 0x2D},
    {"Delete", 0x2E},
    {"NumLock", 0x90},
    {"ScrollLock", 0x91},
    {";", 0xBA},
    {"=", 0xBB},
    {",", 0xBC},
    {"-", 0xBD},
    {".", 0xBE},
    {"/", 0xBF},
    {"`", 0xC0},
    {"[", 0xDB},
    {"\\", 0xDC},
    {"]", 0xDD},
    {"'", 0xDE},
};

// The number pad by its physical key: its digits are keys of their own on
// the desktop, whatever they type.
constexpr Named kNumpad[] = {
    {"Numpad0", vk::kNumpad0},     {"Numpad1", vk::kNumpad0 + 1}, {"Numpad2", vk::kNumpad0 + 2},
    {"Numpad3", vk::kNumpad0 + 3}, {"Numpad4", vk::kNumpad0 + 4}, {"Numpad5", vk::kNumpad0 + 5},
    {"Numpad6", vk::kNumpad0 + 6}, {"Numpad7", vk::kNumpad0 + 7}, {"Numpad8", vk::kNumpad0 + 8},
    {"Numpad9", vk::kNumpad0 + 9}, {"NumpadMultiply", 0x6A},      {"NumpadAdd", 0x6B},
    {"NumpadSubtract", 0x6D},      {"NumpadDecimal", 0x6E},       {"NumpadDivide", 0x6F},
    {"NumpadEnter", vk::kEnter},
};

// Character keys by their place on a US keyboard.
constexpr Named kByPosition[] = {
    {"Semicolon", 0xBA}, {"Equal", 0xBB},        {"Comma", 0xBC},     {"Minus", 0xBD},
    {"Period", 0xBE},    {"Slash", 0xBF},        {"Backquote", 0xC0}, {"BracketLeft", 0xDB},
    {"Backslash", 0xDC}, {"BracketRight", 0xDD}, {"Quote", 0xDE},     {"IntlBackslash", 0xE2},
};

uint32_t find(const Named* table, size_t size, const char* name) {
  for (size_t i = 0; i < size; ++i) {
    if (std::strcmp(table[i].name, name) == 0) return table[i].code;
  }
  return 0;
}

// Whether a UTF-8 string is exactly one character.
bool singleCharacter(const char* text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = 1;
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  return lead != 0 && std::strlen(text) == length;
}

}  // namespace

uint32_t virtualKeyForDom(const char* key, const char* code) {
  if (key == nullptr) key = "";
  if (code == nullptr) code = "";
  if (std::strncmp(code, "Numpad", 6) == 0) {
    if (const uint32_t found = find(kNumpad, std::size(kNumpad), code); found != 0) return found;
  }
  if (key[0] != 0 && key[1] == 0) {
    const char c = key[0];
    if (c >= 'a' && c <= 'z') return vk::kLetterA + static_cast<uint32_t>(c - 'a');
    if (c >= 'A' && c <= 'Z') return vk::kLetterA + static_cast<uint32_t>(c - 'A');
    if (c >= '0' && c <= '9') return vk::kDigit0 + static_cast<uint32_t>(c - '0');
  }
  if (key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    const int number = key[2] == 0 ? key[1] - '0'
                       : (key[1] == '1' && key[2] >= '0' && key[2] <= '2' && key[3] == 0)
                           ? 10 + key[2] - '0'
                           : 0;
    if (number != 0) return vk::kF1 + static_cast<uint32_t>(number - 1);
  }
  if (const uint32_t found = find(kByKey, std::size(kByKey), key); found != 0) return found;
  // Only a key that types a character is taken by its place; named keys
  // the game does not know stay unknown.
  if (!singleCharacter(key) && std::strcmp(key, "Dead") != 0) return 0;
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0) {
    return vk::kLetterA + static_cast<uint32_t>(code[3] - 'A');
  }
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0) {
    return vk::kDigit0 + static_cast<uint32_t>(code[5] - '0');
  }
  return find(kByPosition, std::size(kByPosition), code);
}

}  // namespace vel
