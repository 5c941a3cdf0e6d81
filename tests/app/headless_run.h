// Runs the whole program on the headless platform inside a scratch folder,
// keeping the program alive afterwards so a test can look at its state.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/bmp_decoder.h"
#include "platform/headless/headless_platform.h"
#include "support/test_support.h"

namespace vel::test {

// Counts the pictures read, to see reloads.
class CountingDecoder : public ImageDecoder {
 public:
  Result decode(const char* path, Image& out) override {
    ++decoded;
    return inner.decode(path, out);
  }
  BmpImageDecoder inner;
  int decoded = 0;
};

class HeadlessRun : public FrameObserver {
 public:
  HeadlessRun() : work_(dir_.path()) {}

  const ScratchDir& dir() const { return dir_; }

  // Parses "FRAME down KEY" lines and runs frames 0 to lastFrame.
  int run(const std::string& script, int64_t lastFrame);

  void afterFrame() override {
    if (poke) poke(framesRun, program->game.world);
    frameSounds.push_back(sound.started);
    sound.started.clear();
    ++framesRun;
    windows.setNextFrame(framesRun);
  }

  WorldState& world() { return program->game.world; }

  HeadlessWindows windows;
  HeadlessPresenter presenter;
  CountingDecoder images;
  HeadlessSound sound;
  std::unique_ptr<Program> program;
  // Where the program keeps its saves; empty: the scratch folder.
  std::filesystem::path saveFolder;
  bool savesKept = true;
  // The data folder the program names in its messages.
  std::filesystem::path dataFolder;
  // The sound switched off from the start, as a player's setting does.
  bool soundOff = false;
  int64_t framesRun = 0;
  // Called after every frame with its number, to set up a situation by hand.
  std::function<void(int64_t, WorldState&)> poke;
  std::vector<std::vector<int>> frameSounds;

 private:
  ScratchDir dir_;
  WorkingDir work_;
};

}  // namespace vel::test
