// Parsing a replay script into input events, with the line and reason of
// the first error.
#include "replay/script.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "replay/key_names.h"

namespace vel {
namespace {

// A save file is a few dozen bytes; this leaves room and bounds a bad line.
constexpr size_t kMaxSaveBytes = 4096;

bool parseDecimal(const std::string& word, int64_t max, int64_t& value) {
  if (word.empty() || word.size() > 18) return false;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  value = std::stoll(word);
  return value <= max;
}

bool parseHex64(const std::string& word, uint64_t& value) {
  if (word.size() != 16) return false;
  value = 0;
  for (char c : word) {
    const char* digits = "0123456789abcdef";
    const char* at = std::strchr(digits, std::tolower(static_cast<unsigned char>(c)));
    if (c == '\0' || at == nullptr) return false;
    value = value << 4 | static_cast<uint64_t>(at - digits);
  }
  return true;
}

int saveIndex(const std::string& name) {
  for (int i = 0; i < kDemoSaveCount; ++i) {
    if (name == kDemoSaveFiles[i]) return i;
  }
  return -1;
}

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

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

bool parseScript(const std::string& text, Script& script, ScriptError& error) {
  script = Script{};
  DemoHeader& demo = script.demo;
  std::array<bool, kDemoSaveCount> seenSave = {};
  bool seenSound = false;
  bool seenLine = false;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.empty()) continue;
    auto fail = [&](const std::string& why) {
      error = ScriptError{number, why};
      return false;
    };
    const bool first = !seenLine;
    seenLine = true;
    if (demo.endFrame >= 0) return fail("nothing may follow a demo's end line");
    const std::string& head = words[0];
    if (head == "demo") {
      if (!first) return fail("'demo' must be the first line of a demo");
      int64_t version = 0;
      if (words.size() != 2 || !parseDecimal(words[1], INT64_C(1000000), version) || version < 1) {
        return fail("expected: demo VERSION");
      }
      if (version != kDemoVersion) {
        return fail("demo format " + words[1] + " is not one this program reads (it reads " +
                    std::to_string(kDemoVersion) + ")");
      }
      demo.version = static_cast<int>(version);
      continue;
    }
    if (head == "save" || head == "sound" || head == "end") {
      if (!script.isDemo()) return fail("'" + head + "' belongs to a demo, which starts 'demo 1'");
      if (head == "save") {
        const int index = words.size() == 3 ? saveIndex(words[1]) : -1;
        if (words.size() != 3) return fail("expected: save FILE BASE64, or '-' for no file");
        if (index < 0) return fail("unknown save file '" + words[1] + "'");
        if (seenSave[index]) return fail(words[1] + " is given twice");
        if (!script.events.empty()) return fail("the saves come before the first key");
        seenSave[index] = true;
        DemoSave& save = demo.saves[index];
        if (words[2] == "-") continue;
        save.present = true;
        if (words[2] == ".") continue;  // an empty file
        if (words[2].size() > kMaxSaveBytes / 3 * 4 + 4 || !decodeBase64(words[2], save.bytes)) {
          return fail("the bytes of " + words[1] + " are not base64 (or far too many)");
        }
        continue;
      }
      if (head == "sound") {
        if (words.size() != 2 || (words[1] != "on" && words[1] != "off")) {
          return fail("expected: sound on|off");
        }
        if (seenSound) return fail("the sound is given twice");
        if (!script.events.empty()) return fail("the sound comes before the first key");
        seenSound = true;
        demo.soundOn = words[1] == "on";
        continue;
      }
      // end FRAME CHECKSUM
      int64_t frame = 0;
      if (words.size() != 3) return fail("expected: end FRAME CHECKSUM");
      if (!parseDecimal(words[1], kMaxScriptFrame, frame)) {
        return fail("the last frame must be a decimal number from 0 to " +
                    std::to_string(kMaxScriptFrame) + ": '" + words[1] + "'");
      }
      if (!parseHex64(words[2], demo.checksum)) {
        return fail("the checksum must be 16 hex digits: '" + words[2] + "'");
      }
      // The keys that ended the game reach it after its last frame.
      if (!script.events.empty() && script.events.back().frame > frame + 1) {
        return fail("a key comes after the last frame " + words[1]);
      }
      for (int i = 0; i < kDemoSaveCount; ++i) {
        if (!seenSave[i]) return fail(std::string("the demo names no ") + kDemoSaveFiles[i]);
      }
      demo.endFrame = frame;
      continue;
    }
    if (words.size() != 3) return fail("expected: FRAME down|up KEY, or FRAME command ID");
    ScriptEvent event;
    if (!parseDecimal(words[0], kMaxScriptFrame, event.frame) || event.frame < 1) {
      return fail("frame must be a decimal number from 1 to " + std::to_string(kMaxScriptFrame) +
                  ": '" + words[0] + "'");
    }
    if (words[1] == "down" || words[1] == "up") {
      event.kind = words[1] == "down" ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
      if (!parseKeyName(words[2], event.code)) return fail("unknown key '" + words[2] + "'");
    } else if (words[1] == "command") {
      int64_t id = 0;
      if (!parseDecimal(words[2], 0xFFFF, id)) {
        return fail("command id must be a decimal number up to 65535: '" + words[2] + "'");
      }
      event.kind = ScriptEvent::Kind::Command;
      event.code = static_cast<uint32_t>(id);
    } else {
      return fail("unknown event '" + words[1] + "' (down, up or command)");
    }
    // A demo is written as played, so its frames only ever go up.
    if (script.isDemo() && !script.events.empty() && event.frame < script.events.back().frame) {
      return fail("frame " + words[0] + " comes after frame " +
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

}  // namespace vel
