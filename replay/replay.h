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
  // Takes the world's checksum after this frame (a demo's last); -1: none.
  int64_t checksumFrame = -1;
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
  bool checksumTaken = false;
  uint64_t checksum = 0;
};

// Runs the program in the current working directory; returns its exit code.
// A checked run reports the first broken rule in `check`.
int runReplay(const ReplayOptions& options, ReplayCheck* check = nullptr);

// The exit status of a demo that did not run true.
inline constexpr int kDemoDiffers = 4;

// Sets a run up for a script or a demo: the frames to run (frames < 0: to
// the script's last event, or to a demo's last frame), and for a demo its
// sound switch and the frame it is checked at. The caller puts a demo's saves
// into options.saveFolder first (writeDemoSaves).
void prepareReplay(const Script& script, int64_t frames, ReplayOptions& options);
// A demo's verdict after its run: 0 when it ran true or could not be checked,
// kDemoDiffers when not; `message` says which (empty for a plain script).
int demoVerdict(const Script& script, const ReplayOptions& options, const ReplayCheck& check,
                std::string& message);

// Writes a 640 x 480 RGB565 picture as a 24-bit BMP; false when it cannot.
bool writeScreenshot(const std::string& path, const uint16_t* pixels);

}  // namespace vel
