// A headless session inside a scratch folder holding a copy of the game's
// pictures and sounds, kept alive after its run so a test can look at the
// program's state.
#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "replay/session.h"
#include "support/test_support.h"

namespace vel::test {

class HeadlessRun : public HeadlessSession {
 public:
  HeadlessRun() : work_(dir_.path()) { keepSounds = true; }

  const ScratchDir& dir() const { return dir_; }

  // Runs frames 0 to lastFrame of a script ("FRAME down KEY" lines).
  int run(const std::string& script, int64_t lastFrame);

  // Where the program keeps its saves; empty: the scratch folder.
  std::filesystem::path saveFolder;
  bool savesKept = true;
  // The data folder the program names in its messages.
  std::filesystem::path dataFolder;
  // The sound switched off from the start, as a player's setting does.
  bool soundOff = false;
  // Called after every frame with its number, to set up a situation by hand.
  std::function<void(int64_t, WorldState&)> poke;

 private:
  ScratchDir dir_;
  WorkingDir work_;
};

}  // namespace vel::test
