// The pieces of the desktop platform, private to platform/sdl/: the window,
// the presenter and the mixer, and what they share.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/bmp_decoder.h"
#include "platform/display_backend.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sound_device.h"
#include "platform/window_system.h"

namespace vel {

// The picture is shown at twice its size when the player leaves full screen.
constexpr int kWindowedFactor = 2;

// What the window and the presenter share: the one SDL window and its state.
struct SdlScreen {
  SDL_Window* window = nullptr;
  bool fullScreen = true;
  bool minimised = false;
  bool hidden = true;
  // Raised from SDL's event watch the moment the renderer reports that its
  // textures are gone, so the next present finds out even before the queue
  // is pumped.
  std::atomic<bool> renderReset{false};
};

// The virtual-key code of an SDL key, or 0 for a key the game never hears of.
uint32_t virtualKeyFor(SDL_Keycode key, SDL_Scancode scancode);

// Keeps the game at 60 frames per second whatever the monitor's refresh is.
class FramePacer {
 public:
  // Returns once the next frame's moment has come.
  void waitForNextFrame();
  // Forget the old rhythm, e.g. after the display was rebuilt.
  void restart() { running_ = false; }

 private:
  bool running_ = false;
  uint64_t frequency_ = 0;
  uint64_t base_ = 0;
  uint64_t frames_ = 0;
};

class SdlPresenter final : public Presenter {
 public:
  explicit SdlPresenter(SdlScreen& screen) : screen_(screen) {}
  ~SdlPresenter() override { close(); }
  SdlPresenter(const SdlPresenter&) = delete;
  SdlPresenter& operator=(const SdlPresenter&) = delete;

  Result open(int32_t width, int32_t height, int32_t bitsPerPixel) override;
  Result present(const uint16_t* pixels) override;
  Result testCooperativeLevel() override;
  void close() override;

  // Called after the window went to or from full screen.
  void fullScreenChanged();

 private:
  Result draw(const uint16_t* pixels);
  bool createRenderer();
  void destroyRenderer();
  // The streaming texture; with the software renderer it holds the picture
  // already scaled by `factor`.
  bool createTexture(int factor);
  bool recoverFromReset();
  int fittingFactor() const;
  bool scaleIntoTexture(const uint16_t* pixels);

  SdlScreen& screen_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Between open and close; the renderer may still be missing for a while
  // after a lost device.
  bool opened_ = false;
  bool software_ = false;
  int textureFactor_ = 1;
  bool wrongModePending_ = false;
  FramePacer pacer_;
};

class SdlWindows final : public WindowBackend {
 public:
  SdlWindows(SdlScreen& screen, SdlPresenter& presenter) : screen_(screen), presenter_(presenter) {}
  ~SdlWindows() override { destroyWindow(); }
  SdlWindows(const SdlWindows&) = delete;
  SdlWindows& operator=(const SdlWindows&) = delete;

  bool createWindow(const char* title, int width, int height) override;
  void destroyWindow() override;
  void showWindow(bool shown) override;
  void moveWindow(int x, int y, int width, int height) override;
  bool minimised() const override { return screen_.minimised || screen_.hidden; }
  void pumpInput(WindowSystem& queue) override;
  void messageBox(const char* text, const char* caption, uint32_t flags) override;
  void sleep(uint32_t milliseconds) override;
  int systemMetric(int index) const override;

 private:
  void toggleFullScreen();
  void onWindowEvent(const SDL_WindowEvent& event, WindowSystem& queue);
  void onKey(const SDL_KeyboardEvent& event, WindowSystem& queue);

  SdlScreen& screen_;
  SdlPresenter& presenter_;
  bool watching_ = false;
  // The Enter of an Alt+Enter is the display's; its key-up stays here too.
  bool swallowEnterUp_ = false;
};

// What the clips and the device share, so that a clip outliving its device
// (or a device opened again) never touches a mixer that is not its own.
struct MixerState {
  bool open = false;
  uint32_t generation = 0;
  int channels = 0;
};

class SdlSound final : public SoundDevice {
 public:
  SdlSound() : mixer_(std::make_shared<MixerState>()) {}
  ~SdlSound() override { release(); }
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  Result initialize(int32_t cooperativeLevel, int32_t channels, int32_t samplesPerSecond,
                    int32_t bitsPerSample) override;
  Result createClip(std::unique_ptr<SoundClip>& slot, const char* fileName, uint32_t creationFlags,
                    uint32_t bufferCount) override;
  void release() override;

 private:
  std::shared_ptr<MixerState> mixer_;
  int nextChannel_ = 0;
};

// Loads a WAV file, or its bytes, into a mixer chunk after checking it. Only
// the sample bytes the file really holds reach the mixer, whatever its
// header claims. The mixer must be open.
Result loadWave(const char* fileName, Mix_Chunk*& chunk);
Result loadWaveBytes(std::vector<uint8_t> bytes, Mix_Chunk*& chunk);

struct SdlPlatform::Parts {
  SdlScreen screen;
  SdlPresenter presenter{screen};
  SdlWindows windows{screen, presenter};
  BmpImageDecoder images;
  SdlSound sound;
};

}  // namespace vel
