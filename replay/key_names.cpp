// The key-name table of replay scripts, read both ways.
#include "replay/key_names.h"

#include <cctype>
#include <cstdio>

#include "platform/keys.h"

namespace vel {
namespace {

// Pairs a script name with the key code it stands for. Both directions walk the table below
// linearly.
struct NamedKey {
  const char* name;
  uint32_t code;
};

// These are the named keys, looked up in both directions. keyName tries this table before the
// letter and digit ranges, so a code listed here always gets its table name.
constexpr NamedKey kNamed[] = {
    {"left", vk::kLeft},   {"right", vk::kRight}, {"up", vk::kUp},         {"down", vk::kDown},
    {"space", vk::kSpace}, {"enter", vk::kEnter}, {"escape", vk::kEscape}, {"f5", vk::kF5},
    {"ctrl", vk::kCtrl},   {"shift", vk::kShift},
};

}  // namespace

bool parseKeyName(std::string word, uint32_t& code) {
  // The hex form is exactly four characters, for example "0x7B", which gives 123. Both digits are
  // checked first, so stoul always has two hex digits to read.
  if (word.size() == 4 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(word[2])) &&
      std::isxdigit(static_cast<unsigned char>(word[3]))) {
    code = static_cast<uint32_t>(std::stoul(word.substr(2), nullptr, 16));
    return true;
  }
  if (word.size() == 1 && std::isalpha(static_cast<unsigned char>(word[0]))) {
    // Letters are upper-cased, so "a" and "A" both give 65.
    code = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(word[0])));
    return true;
  }
  if (word.size() == 1 && std::isdigit(static_cast<unsigned char>(word[0]))) {
    // A digit is its own character code: "7" gives 55.
    code = static_cast<unsigned char>(word[0]);
    return true;
  }
  // The word is lower-cased so that "LEFT" matches "left". Only this function's copy of the word
  // changes.
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedKey& key : kNamed) {
    if (word == key.name) {
      code = key.code;
      return true;
    }
  }
  return false;
}

std::string keyName(uint32_t code) {
  for (const NamedKey& key : kNamed) {
    if (code == key.code) return key.name;
  }
  // Letter codes come back as lower-case letters, and parseKeyName's upper-casing reads them back
  // to the same code.
  if (code >= 'A' && code <= 'Z') return std::string(1, static_cast<char>(code - 'A' + 'a'));
  if (code >= '0' && code <= '9') return std::string(1, static_cast<char>(code));
  char hex[8];
  // Other codes get two hex digits, for example 123 gives "0x7b". "0x" plus two digits plus the
  // terminator fits in the 8 bytes.
  std::snprintf(hex, sizeof hex, "0x%02x", code & 0xFF);
  return hex;
}

}  // namespace vel
