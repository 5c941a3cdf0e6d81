// The replay script: one input event a line, "FRAME down|up KEY" or
// "FRAME command ID", with # comments; and the demo, a script that also
// carries what the game needs to play it again (see the README).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vel {

struct ScriptError {
  int line = 0;
  std::string message;
};

// The save files a demo carries, in its order.
inline constexpr const char* kDemoSaveFiles[] = {"HighscoreNames.sav", "Highscore.sav",
                                                 "Level.sav"};
inline constexpr int kDemoSaveCount = 3;
// The demo format this program writes and reads.
inline constexpr int kDemoVersion = 1;
// The highest frame a script may name.
inline constexpr int64_t kMaxScriptFrame = INT64_C(2147483647);
// A script or demo larger than this is refused before it is read.
inline constexpr uintmax_t kMaxScriptBytes = 64u << 20;

struct DemoSave {
  bool present = false;  // the file existed when the game started
  std::string bytes;
};

// What a demo adds to a script. A plain script has version 0.
struct DemoHeader {
  int version = 0;
  std::array<DemoSave, kDemoSaveCount> saves;
  bool soundOn = true;
  // The last frame the game ran and the checksum of the world after it;
  // endFrame stays -1 in a demo cut short (no end line).
  int64_t endFrame = -1;
  uint64_t checksum = 0;
};

struct Script {
  std::vector<ScriptEvent> events;
  DemoHeader demo;
  bool isDemo() const { return demo.version > 0; }
};

// Parses a script or a demo; false with the first error's line and reason.
bool parseScript(const std::string& text, Script& script, ScriptError& error);
// The same for callers that take events only; demo lines are read and checked
// but their content is dropped.
bool parseScript(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error);

// The frame a run stops after when no count is given: the script's last.
int64_t lastScriptFrame(const std::vector<ScriptEvent>& events);

// Standard base64 with padding; false for anything else.
bool decodeBase64(const std::string& text, std::string& out);
std::string encodeBase64(const std::string& bytes);

// One event as a script line, with its newline.
std::string scriptLine(const ScriptEvent& event);

}  // namespace vel
