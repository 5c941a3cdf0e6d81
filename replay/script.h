// The replay script: one input event a line, "FRAME down|up KEY" or
// "FRAME command ID", with # comments (see the README).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vel {

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a script; false with the first error's line and reason.
bool parseScript(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error);

// The frame a run stops after when no count is given: the script's last.
int64_t lastScriptFrame(const std::vector<ScriptEvent>& events);

}  // namespace vel
