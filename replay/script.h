// The replay script: one input event a line, "FRAME down|up KEY" or
// "FRAME command ID", with # comments; and the demo, a script that also
// carries what the game needs to play it again (see the README).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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
// The demo format this program writes; it reads every one from 1 up to it.
// Format 2 added the check lines.
inline constexpr int kDemoVersion = 2;
// A recording writes a check line after every this many frames.
inline constexpr int64_t kDemoCheckInterval = 60;
// The highest frame a script may name.
inline constexpr int64_t kMaxScriptFrame = INT64_C(2147483647);
// The most frames a checked run plays unless told otherwise: an hour. A
// script or demo naming a later frame is refused before anything runs.
inline constexpr int64_t kDefaultMaxFrames = 216000;
// A script or demo larger than this is refused before it is read.
inline constexpr uintmax_t kMaxScriptBytes = 64u << 20;

struct DemoSave {
  bool present = false;  // the file existed when the game started
  std::string bytes;
};

// A check line: the checksum of the world after a frame.
struct DemoCheck {
  int64_t frame = 0;
  uint64_t checksum = 0;
};

// What a demo adds to a script. A plain script has version 0.
struct DemoHeader {
  int version = 0;
  std::array<DemoSave, kDemoSaveCount> saves;
  bool soundOn = true;
  // The check lines, their frames going up (none before format 2).
  std::vector<DemoCheck> checks;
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
// A line naming a frame beyond maxFrames (a key, a check or the end) is an
// error too, so that a run that would last for days is refused before it
// starts. A byte-order mark at the start is skipped; a line may end in CRLF.
bool parseScript(const std::string& text, Script& script, ScriptError& error,
                 int64_t maxFrames = kMaxScriptFrame);
// The same for callers that take events only; demo lines are read and checked
// but their content is dropped.
bool parseScript(const std::string& text, std::vector<ScriptEvent>& events, ScriptError& error);

// The frame a run stops after when no count is given: the script's last.
int64_t lastScriptFrame(const std::vector<ScriptEvent>& events);
// The last frame a demo without its end line (cut short) can be played to and
// still say something: its last key or its last check line.
int64_t lastKnownFrame(const Script& script);

// A word of a script as a message shows it: printable ASCII as it is and
// every other byte as \xNN, so a NUL or a control byte neither cuts nor
// garbles the message; a word longer than a line of text is shown by its
// start and its length.
std::string shownWord(std::string_view word);

// Standard base64 with padding; false for anything else.
bool decodeBase64(const std::string& text, std::string& out);
std::string encodeBase64(const std::string& bytes);

// One event as a script line, with its newline.
std::string scriptLine(const ScriptEvent& event);

}  // namespace vel
