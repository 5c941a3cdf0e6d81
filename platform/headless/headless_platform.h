// A platform with no window, screen or audio device: input comes from a
// script, pictures are kept in memory, and played effects are recorded.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_backend.h"
#include "platform/sound_device.h"
#include "platform/window_system.h"

namespace vel {

struct ScriptEvent {
  enum class Kind { KeyDown, KeyUp, Command };
  int64_t frame = 0;
  Kind kind = Kind::KeyDown;
  uint32_t code = 0;
};

class HeadlessWindows : public WindowBackend {
 public:
  // Events of frame K reach the queue after frame K - 1 has run; once frame
  // `lastFrame` has run the window is closed.
  void setScript(std::vector<ScriptEvent> events, int64_t lastFrame);
  // The number of the frame that runs next (frame 0 is the start-up frame).
  void setNextFrame(int64_t frame) { nextFrame_ = frame; }

  bool createWindow(const char*, int, int) override { return !failCreate; }
  void destroyWindow() override {}
  void showWindow(bool) override {}
  void moveWindow(int, int, int, int) override {}
  bool minimised() const override { return minimisedFlag; }
  void pumpInput(WindowSystem& queue) override;
  void messageBox(const char* text, const char* caption, uint32_t flags) override;
  void sleep(uint32_t milliseconds) override { sleptMs += milliseconds; }
  int systemMetric(int index) const override;

  bool failCreate = false;
  bool minimisedFlag = false;
  uint64_t sleptMs = 0;
  std::vector<std::string> boxes;  // "caption|text" of every message box

 private:
  std::vector<ScriptEvent> events_;
  size_t nextEvent_ = 0;
  int64_t lastFrame_ = -1;
  int64_t nextFrame_ = 0;
  int64_t delivered_ = 0;
  bool closeSent_ = false;
};

class HeadlessPresenter : public Presenter {
 public:
  Result open(int32_t, int32_t, int32_t) override;
  Result present(const uint16_t* pixels) override;
  Result testCooperativeLevel() override;
  void close() override { opened = false; }

  // The picture of the last present.
  std::vector<uint16_t> front;
  bool opened = false;
  bool failOpen = false;
  int64_t presents = 0;
  // Results the next cooperative-level tests report, first to last.
  std::vector<Result> pendingLevels;
};

class HeadlessSound : public SoundDevice {
 public:
  Result initialize(int32_t, int32_t, int32_t, int32_t) override;
  Result createClip(std::unique_ptr<SoundClip>& slot, const char* fileName, uint32_t,
                    uint32_t) override;
  void release() override { opened = false; }

  bool failInitialize = false;
  // Off: clips are made without looking at their files, for a run that plays
  // nothing and needs no game folder (a verifier). The clips and the effects
  // started are the same.
  bool checkFiles = true;
  bool opened = false;
  // Effects started, by clip number (the order the clips were created in).
  std::vector<int> started;
  // Clips that report playing when asked (effect numbers).
  std::vector<bool> playing = std::vector<bool>(16, false);
  int clipsCreated = 0;
  int stops = 0;
  int rewinds = 0;
};

}  // namespace vel
