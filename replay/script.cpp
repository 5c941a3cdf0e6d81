// Parsing a replay script into input events, with the line and reason of
// the first error.
#include "replay/script.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "replay/key_names.h"

namespace vel {
namespace {

// A save file is a few dozen bytes; this leaves room and bounds a bad line.
constexpr size_t kMaxSaveBytes = 4096;

// Whole decimal numbers up to `max`, without a sign.
bool parseDecimal(std::string_view word, int64_t max, int64_t& value) {
  if (word.empty() || word.size() > 18) return false;
  value = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= max;
}

bool parseHex64(std::string_view word, uint64_t& value) {
  if (word.size() != 16) return false;
  value = 0;
  for (const char c : word) {
    const char* digits = "0123456789abcdef";
    const char* at = std::strchr(digits, std::tolower(static_cast<unsigned char>(c)));
    if (c == '\0' || at == nullptr) return false;
    value = value << 4 | static_cast<uint64_t>(at - digits);
  }
  return true;
}

int saveIndex(std::string_view name) {
  for (int i = 0; i < kDemoSaveCount; ++i) {
    if (name == kDemoSaveFiles[i]) return i;
  }
  return -1;
}

// The blanks between words, as the C locale has them (a CR before a line's
// LF among them).
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A line's first words: the parser never needs more than three, and a fourth
// only says that there are too many. Views into the text, so that a line of
// many megabytes costs no copy.
struct Words {
  static constexpr size_t kMost = 4;
  std::array<std::string_view, kMost> word;
  size_t count = 0;
  const std::string_view& operator[](size_t i) const { return word[i]; }
  size_t size() const { return count; }
  bool empty() const { return count == 0; }
};

void splitWords(std::string_view line, Words& words) {
  words.count = 0;
  size_t at = 0;
  while (words.count < Words::kMost) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at == line.size()) break;
    const size_t start = at;
    while (at < line.size() && !isBlank(line[at])) ++at;
    words.word[words.count++] = line.substr(start, at - start);
  }
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string shownWord(std::string_view word) {
  // Enough for any word a script may hold, and for a line of a terminal.
  constexpr size_t kMostShown = 64;
  std::string out;
  const std::string_view shown = word.substr(0, kMostShown);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  if (shown.size() < word.size()) {
    out += "... (" + std::to_string(word.size()) + " bytes)";
  }
  return out;
}

bool decodeBase64(const std::string& text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t group = 0;
    int padding = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      uint32_t value = 0;
      if (c == '=') {
        // Padding only at the very end, in the last two places.
        if (i + 4 != text.size() || j < 2) return false;
        ++padding;
      } else {
        const char* at = c == '\0' ? nullptr : std::strchr(kBase64, c);
        if (at == nullptr || padding > 0) return false;
        value = static_cast<uint32_t>(at - kBase64);
      }
      group = group << 6 | value;
    }
    out += static_cast<char>(group >> 16);
    if (padding < 2) out += static_cast<char>(group >> 8 & 0xFF);
    if (padding < 1) out += static_cast<char>(group & 0xFF);
  }
  return true;
}

std::string encodeBase64(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      group = group << 8 | (j < n ? static_cast<uint8_t>(bytes[i + j]) : 0u);
    }
    for (size_t j = 0; j < 4; ++j) {
      out += j <= n ? kBase64[group >> (18 - 6 * j) & 0x3F] : '=';
    }
  }
  return out;
}

std::string scriptLine(const ScriptEvent& event) {
  std::string line = std::to_string(event.frame);
  switch (event.kind) {
    case ScriptEvent::Kind::KeyDown:
      line += " down " + keyName(event.code);
      break;
    case ScriptEvent::Kind::KeyUp:
      line += " up " + keyName(event.code);
      break;
    case ScriptEvent::Kind::Command:
      line += " command " + std::to_string(event.code);
      break;
  }
  return line + "\n";
}

bool parseScript(const std::string& text, Script& script, ScriptError& error, int64_t maxFrames) {
  script = Script{};
  DemoHeader& demo = script.demo;
  std::array<bool, kDemoSaveCount> seenSave = {};
  bool seenSound = false;
  bool seenLine = false;
  std::string_view rest(text);
  // A byte-order mark, as some editors write at the start of a file.
  if (rest.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    rest.remove_prefix(kByteOrderMark.size());
  }
  // Room for every line that may be an event, taken once: a vector that grew
  // by doubling would hold its old and new blocks at once.
  size_t eventLines = 0;
  for (size_t at = 0; at < rest.size();) {
    while (at < rest.size() && isBlank(rest[at])) ++at;
    if (at < rest.size() && rest[at] >= '0' && rest[at] <= '9') ++eventLines;
    const size_t newline = rest.find('\n', at);
    at = newline == std::string_view::npos ? rest.size() : newline + 1;
  }
  script.events.reserve(eventLines);
  Words words;
  int number = 0;
  while (!rest.empty()) {
    ++number;
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    splitWords(line, words);
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = ScriptError{number, why};
      return false;
    };
    // A frame past the run's limit, named by the line that holds it.
    auto beyond = [&](int64_t frame) {
      return fail("frame " + std::to_string(frame) + " is beyond the " + std::to_string(maxFrames) +
                  " frames a run may last");
    };
    const bool first = !seenLine;
    seenLine = true;
    if (demo.endFrame >= 0) return fail("nothing may follow a demo's end line");
    const std::string_view head = words[0];
    if (head == "demo") {
      if (!first) return fail("'demo' must be the first line of a demo");
      int64_t version = 0;
      if (words.size() != 2 || !parseDecimal(words[1], INT64_C(1000000), version) || version < 1) {
        return fail("expected: demo VERSION");
      }
      if (version > kDemoVersion) {
        return fail("demo format " + std::string(words[1]) +
                    " is not one this program reads (it reads 1 to " +
                    std::to_string(kDemoVersion) + ")");
      }
      demo.version = static_cast<int>(version);
      continue;
    }
    if (head == "save" || head == "sound" || head == "end" || head == "check") {
      if (!script.isDemo()) {
        return fail("'" + std::string(head) + "' belongs to a demo, which starts 'demo " +
                    std::to_string(kDemoVersion) + "'");
      }
      const bool started = !script.events.empty() || !demo.checks.empty();
      if (head == "save") {
        const int index = words.size() == 3 ? saveIndex(words[1]) : -1;
        if (words.size() != 3) return fail("expected: save FILE BASE64, or '-' for no file");
        if (index < 0) return fail("unknown save file '" + shownWord(words[1]) + "'");
        if (seenSave[index]) return fail(std::string(words[1]) + " is given twice");
        if (started) return fail("the saves come before the first key");
        seenSave[index] = true;
        DemoSave& save = demo.saves[index];
        if (words[2] == "-") continue;
        save.present = true;
        if (words[2] == ".") continue;  // an empty file
        if (words[2].size() > kMaxSaveBytes / 3 * 4 + 4 ||
            !decodeBase64(std::string(words[2]), save.bytes)) {
          return fail("the bytes of " + std::string(words[1]) +
                      " are not base64 (or far too many)");
        }
        continue;
      }
      if (head == "sound") {
        if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
          return fail("expected: sound on|off");
        }
        if (seenSound) return fail("the sound is given twice");
        if (started) return fail("the sound comes before the first key");
        seenSound = true;
        demo.soundOn = words[1] == "on";
        continue;
      }
      // check FRAME CHECKSUM, end FRAME CHECKSUM
      const bool isEnd = head == "end";
      if (!isEnd && demo.version < 2) return fail("check lines came with demo format 2");
      DemoCheck check;
      if (words.size() != 3) return fail("expected: " + std::string(head) + " FRAME CHECKSUM");
      if (!parseDecimal(words[1], kMaxScriptFrame, check.frame)) {
        return fail(std::string(isEnd ? "the last frame" : "a check's frame") +
                    " must be a decimal number from 0 to " + std::to_string(kMaxScriptFrame) +
                    ": '" + shownWord(words[1]) + "'");
      }
      if (!parseHex64(words[2], check.checksum)) {
        return fail("the checksum must be 16 hex digits: '" + shownWord(words[2]) + "'");
      }
      if (check.frame > maxFrames) return beyond(check.frame);
      // The game may end right after a checked frame: the end line may name
      // the last check's frame again.
      if (!demo.checks.empty() && (check.frame < demo.checks.back().frame ||
                                   (!isEnd && check.frame == demo.checks.back().frame))) {
        return fail(std::string(isEnd ? "the last frame " : "check frame ") +
                    std::string(words[1]) + " comes before the check of frame " +
                    std::to_string(demo.checks.back().frame));
      }
      if (!isEnd) {
        demo.checks.push_back(check);
        continue;
      }
      // The keys that ended the game reach it after its last frame.
      if (!script.events.empty() && script.events.back().frame > check.frame + 1) {
        return fail("a key comes after the last frame " + std::string(words[1]));
      }
      for (int i = 0; i < kDemoSaveCount; ++i) {
        if (!seenSave[i]) return fail(std::string("the demo names no ") + kDemoSaveFiles[i]);
      }
      demo.endFrame = check.frame;
      demo.checksum = check.checksum;
      continue;
    }
    if (words.size() != 3) return fail("expected: FRAME down|up KEY, or FRAME command ID");
    ScriptEvent event;
    if (!parseDecimal(words[0], kMaxScriptFrame, event.frame) || event.frame < 1) {
      return fail("frame must be a decimal number from 1 to " + std::to_string(kMaxScriptFrame) +
                  ": '" + shownWord(words[0]) + "'");
    }
    if (event.frame > maxFrames) return beyond(event.frame);
    if (words[1] == "down" || words[1] == "up") {
      event.kind = words[1] == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
      // No key's name is long; a long word is not copied to be looked up.
      constexpr size_t kLongestKeyName = 16;
      if (words[2].size() > kLongestKeyName || !parseKeyName(std::string(words[2]), event.code)) {
        return fail("unknown key '" + shownWord(words[2]) + "'");
      }
    } else if (words[1] == "command") {
      int64_t id = 0;
      if (!parseDecimal(words[2], 0xFFFF, id)) {
        return fail("command id must be a decimal number up to 65535: '" + shownWord(words[2]) +
                    "'");
      }
      event.kind = ScriptEvent::Kind::Command;
      event.code = static_cast<uint32_t>(id);
    } else {
      return fail("unknown event '" + shownWord(words[1]) + "' (down, up or command)");
    }
    // A demo is written as played, so its frames only ever go up.
    if (script.isDemo() && !script.events.empty() && event.frame < script.events.back().frame) {
      return fail("frame " + std::string(words[0]) + " comes after frame " +
                  std::to_string(script.events.back().frame) + ": a demo's frames only go up");
    }
    script.events.push_back(event);
  }
  if (script.isDemo()) {
    for (int i = 0; i < kDemoSaveCount; ++i) {
      if (!seenSave[i]) {
        error = ScriptError{number, std::string("the demo names no ") + kDemoSaveFiles[i]};
        return false;
      }
    }
    if (!seenSound) {
      error = ScriptError{number, "the demo does not say whether the sound was on"};
      return false;
    }
  }
  return true;
}

bool parseScript(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error) {
  Script script;
  if (!parseScript(text, script, error)) return false;
  events = std::move(script.events);
  return true;
}

int64_t lastScriptFrame(const std::vector<ScriptEvent>& events) {
  int64_t last = 0;
  for (const ScriptEvent& e : events) last = std::max(last, e.frame);
  return last;
}

int64_t lastKnownFrame(const Script& script) {
  const int64_t last = lastScriptFrame(script.events);
  const std::vector<DemoCheck>& checks = script.demo.checks;
  return checks.empty() ? last : std::max(last, checks.back().frame);
}

}  // namespace vel
