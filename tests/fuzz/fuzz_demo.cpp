// A demo (or script) on arbitrary text, parsed and then PLAYED: its saves put
// into a folder of their own, the whole program run headless from them for a
// few frames with every field's range checked, and the verdict taken. Nothing
// a demo holds may crash the game, break a rule of the world or give a
// verdict that contradicts the run.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "replay/demo.h"
#include "replay/replay.h"
#include "replay/script.h"

namespace {

// Frames played of each input: enough to leave the title and play a little,
// few enough that a bounded run of many inputs stays short.
constexpr int64_t kFramesPlayed = 90;

std::filesystem::path& savesFolder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The game's pictures and sounds are read from the working directory; the
  // demo's saves go to a fresh folder of our own, removed at the end.
  std::string folder = (std::filesystem::temp_directory_path() / "vel-fuzz-demo-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) std::abort();
  savesFolder() = folder;
  std::filesystem::current_path(VEL_FUZZ_GAME_DIR);
  std::atexit([] { std::filesystem::remove_all(savesFolder()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vel::Script script;
  vel::ScriptError error;
  if (!vel::parseScript(text, script, error, vel::kDefaultMaxFrames)) return 0;
  std::string why;
  if (!vel::writeDemoSaves(savesFolder(), script.demo.saves, why)) std::abort();
  vel::ReplayOptions options;
  vel::prepareReplay(script, -1, options);
  options.lastFrame = std::min(options.lastFrame, kFramesPlayed);
  options.saveFolder = savesFolder();
  options.check = true;
  vel::ReplayCheck check;
  const int exitCode = vel::runReplay(options, &check);
  // The game's own rules hold whatever the demo's saves and keys were.
  if (exitCode != 0 || check.frame >= 0) std::abort();
  std::string verdict;
  const int status = vel::demoVerdict(script, options, check, verdict);
  if (!script.isDemo()) {
    if (status != 0 || !verdict.empty()) std::abort();
    return 0;
  }
  // An end found true passes; a difference is told, at a frame that ran; a
  // demo without its end line never passes.
  if (check.endTrue && status != 0) std::abort();
  if (check.differsAt >= 0 && (status != vel::kDemoDiffers || check.differsAt >= check.framesRun)) {
    std::abort();
  }
  if (script.demo.endFrame < 0 && status == 0) std::abort();
  return 0;
}
