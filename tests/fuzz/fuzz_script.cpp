// The replay script parser on arbitrary text: it must accept or name a line,
// never crash, and every event it accepts must be one the game can take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "replay/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<vel::ScriptEvent> events;
  vel::ScriptError error;
  if (vel::parseScript(text, events, error)) {
    for (const vel::ScriptEvent& e : events) {
      if (e.frame < 1 || e.frame > 1000000000 || e.code > 0xFFFF) std::abort();
    }
  } else if (error.line < 1 || error.message.empty()) {
    std::abort();
  }
  return 0;
}
