// Runs the real program on the headless platform, driven by a script, and
// writes what happened frame by frame.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/display_backend.h"
#include "replay/script.h"

namespace vel {

struct ReplayOptions {
  std::vector<ScriptEvent> events;
  int64_t lastFrame = 0;
  bool blits = false;
  std::FILE* trace = nullptr;            // no trace when null
  std::map<int64_t, std::string> shots;  // frame → BMP file
  Presenter* display = nullptr;          // also shows every picture when given
  // Checks every field's range after every frame (field_rules.h).
  bool check = false;
  // Where the saves are read and written; empty: the working directory.
  std::filesystem::path saveFolder;
  // The sound switch at start-up; -1 leaves the program's own.
  int soundOn = -1;
  // A demo's check lines and end line, compared as the frames run (version
  // 0: a plain script, nothing to compare).
  DemoHeader demo;
};

// What a checked run saw: the first rule it broke (frame -1 when none was),
// and how far the games went.
struct ReplayCheck {
  int64_t frame = -1;
  std::string failure;
  int64_t framesChecked = 0;
  int64_t gamesStarted = 0;
  int32_t deepestLevel = -1;      // of any game frame
  int64_t framesInLevel[8] = {};  // game frames by level
  int64_t framesRun = 0;
  // Against a demo (DemoChecker): the first checked frame that differs (-1:
  // none) with the checksums seen and expected there, the last frame found
  // true, and whether that was the demo's last.
  int64_t differsAt = -1;
  uint64_t checksumSeen = 0;
  uint64_t checksumExpected = 0;
  int64_t trueTo = -1;
  bool endTrue = false;
};

// Runs the program in the current working directory; returns its exit code.
// A checked run reports the first broken rule in `check`.
int runReplay(const ReplayOptions& options, ReplayCheck* check = nullptr);

// The exit statuses of a demo that did not run true, and of one that could
// not be checked to its end because it has no end line (cut short).
inline constexpr int kDemoDiffers = 4;
inline constexpr int kDemoUnchecked = 5;

// Sets a run up for a script or a demo: the frames to run (frames < 0: to
// the script's last event, or to a demo's last frame, or for a demo cut short
// to its last key or check line), and for a demo its sound switch and the
// lines it is checked by. The caller puts a demo's saves into
// options.saveFolder first (writeDemoSaves).
void prepareReplay(const Script& script, int64_t frames, ReplayOptions& options);
// A demo's verdict after its run: 0 when it ran true, or was run to fewer
// frames than it has as asked; kDemoDiffers when the world differs at a
// checked frame (the first such frame named) or the game ended early;
// kDemoUnchecked for a demo without its end line. `message` says which
// (empty for a plain script).
int demoVerdict(const Script& script, const ReplayOptions& options, const ReplayCheck& check,
                std::string& message);

// Writes a 640 x 480 RGB565 picture as a 24-bit BMP; false when it cannot.
bool writeScreenshot(const std::string& path, const uint16_t* pixels);

}  // namespace vel
