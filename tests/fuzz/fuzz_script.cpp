// The replay script and demo parser on arbitrary text: it must accept or
// name a line, never crash, and every event and demo line it accepts must be
// one the game can take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "replay/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vel::Script script;
  vel::ScriptError error;
  if (vel::parseScript(text, script, error)) {
    int64_t previous = 0;
    for (const vel::ScriptEvent& e : script.events) {
      if (e.frame < 1 || e.frame > vel::kMaxScriptFrame || e.code > 0xFFFF) std::abort();
      // A demo's frames only go up.
      if (script.isDemo() && e.frame < previous) std::abort();
      previous = e.frame;
    }
    const vel::DemoHeader& demo = script.demo;
    if (demo.endFrame > vel::kMaxScriptFrame) std::abort();
    // Check lines only in format 2, their frames going up, none past the end.
    if (!demo.checks.empty() && demo.version < 2) std::abort();
    for (size_t i = 0; i < demo.checks.size(); ++i) {
      if (i > 0 && demo.checks[i].frame <= demo.checks[i - 1].frame) std::abort();
      if (demo.endFrame >= 0 && demo.checks[i].frame > demo.endFrame) std::abort();
    }
    for (const vel::DemoSave& save : demo.saves) {
      if (!save.present && !save.bytes.empty()) std::abort();
      // What was read is written back the same.
      std::string back;
      if (!vel::decodeBase64(vel::encodeBase64(save.bytes), back) || back != save.bytes) {
        std::abort();
      }
    }
  } else if (error.line < 1 || error.message.empty()) {
    std::abort();
  } else {
    // The offending word is shown escaped: no control byte reaches the
    // message, where a NUL would cut it and others garble a terminal.
    for (const char c : error.message) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
  }
  return 0;
}
