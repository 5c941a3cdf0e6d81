// Parsing a replay script into input events, with the line and reason of
// the first error.
#include "replay/script.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "replay/key_names.h"

namespace vel {
namespace {

bool parseDecimal(const std::string& word, int64_t max, int64_t& value) {
  if (word.empty() || word.size() > 18) return false;
  for (char c : word) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  value = std::stoll(word);
  return value <= max;
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error) {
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
    if (words.size() != 3) return fail("expected: FRAME down|up KEY, or FRAME command ID");
    ScriptEvent event;
    if (!parseDecimal(words[0], INT64_C(1000000000), event.frame) || event.frame < 1) {
      return fail("frame must be a decimal number from 1 upwards: '" + words[0] + "'");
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
    events.push_back(event);
  }
  return true;
}

int64_t lastScriptFrame(const std::vector<ScriptEvent>& events) {
  int64_t last = 0;
  for (const ScriptEvent& e : events) last = std::max(last, e.frame);
  return last;
}

}  // namespace vel
