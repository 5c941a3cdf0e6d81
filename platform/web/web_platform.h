// The browser platform: keys from the page, the picture on a canvas and the
// effects through WebAudio. Built with emscripten only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display_backend.h"
#include "platform/sound_device.h"
#include "platform/window_system.h"

namespace vel {

class WebWindows : public WindowBackend {
 public:
  WebWindows();
  ~WebWindows() override;
  WebWindows(const WebWindows&) = delete;
  WebWindows& operator=(const WebWindows&) = delete;

  bool createWindow(const char* title, int width, int height) override;
  void destroyWindow() override;
  void showWindow(bool shown) override;
  void moveWindow(int, int, int, int) override {}
  bool minimised() const override { return false; }
  void pumpInput(WindowSystem& queue) override;
  void messageBox(const char* text, const char* caption, uint32_t flags) override;
  // The browser cannot block; the loop only sleeps while another program
  // holds the screen, which never happens here.
  void sleep(uint32_t) override {}
  int systemMetric(int index) const override;

  // From the page's key events.
  void onKey(bool down, uint32_t virtualKey);
  // The page lost the keyboard: every key still held is let go, as the
  // desktop does when its window loses the focus.
  void onBlur();

 private:
  struct KeyEvent {
    bool down;
    uint32_t code;
  };
  bool exists_ = false;
  std::vector<KeyEvent> pending_;
  bool held_[256] = {};
};

class WebPresenter : public Presenter {
 public:
  Result open(int32_t width, int32_t height, int32_t bitsPerPixel) override;
  Result present(const uint16_t* pixels) override;
  Result testCooperativeLevel() override { return kOk; }
  void close() override { opened_ = false; }

 private:
  bool opened_ = false;
  bool webGl_ = false;
  // Only for a page without WebGL: the picture as the 2D canvas takes it,
  // and the canvas's colour for each 16-bit one.
  std::vector<uint32_t> rgba_;
  std::vector<uint32_t> colours_;
  // The picture the canvas shows.
  std::vector<uint16_t> shown_;
};

// One voice per clip: playing a clip again restarts it, as the desktop's
// mixer channels do.
class WebSound : public SoundDevice {
 public:
  Result initialize(int32_t, int32_t, int32_t, int32_t) override;
  Result createClip(std::unique_ptr<SoundClip>& slot, const char* fileName, uint32_t,
                    uint32_t) override;
  void release() override;

 private:
  bool opened_ = false;
  int clips_ = 0;
};

}  // namespace vel
