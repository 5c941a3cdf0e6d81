// The pieces of the desktop platform, private to platform/sdl/: the window,
// the presenter and the mixer, and what they share.
#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/bmp_decoder.h"
#include "platform/display_backend.h"
#include "platform/frame_pacer.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sound_device.h"
#include "platform/system_folders.h"
#include "platform/window_system.h"

namespace vel {

// The largest whole factor at which the picture fits an area (at least 1).
int largestFactor(int width, int height);

// Where the picture goes in an output of this size: at the largest whole
// factor that fits, centred; in an output too small even for the picture's
// own size (a window manager that ignores the minimum size), shrunk to fit,
// keeping its shape, rather than cut.
struct PictureArea {
  int x;
  int y;
  int width;
  int height;
  bool operator==(const PictureArea&) const = default;
};
PictureArea pictureArea(int outputWidth, int outputHeight);
// The window's factor when none was asked for: the largest that leaves a
// margin of the usable desktop for the window's frame and the desktop's bars.
int comfortableFactor(int usableWidth, int usableHeight);

// What the window and the presenter share: the one SDL window and its state.
struct SdlScreen {
  SDL_Window* window = nullptr;
  bool fullScreen = true;
  // The window's factor as asked for (0: comfortableFactor), the factor it
  // was opened with, and its factor when it was last seen as a window.
  int askedScale = 0;
  int openedFactor = 0;
  int lastWindowedFactor = 0;
  // Until this moment (SDL's ticks) a new window size is the window
  // manager's answer to one the game set, not the player's choice.
  uint64_t sizeOursUntil = 0;
  // After the display was switched to or from full screen: for this many
  // more frames, or
  // until the window is seen to have the size SDL believes it has, the
  // picture is not shown. SDL takes a size it asked for as given at once; a
  // frame drawn then would be placed for a window that may not be there
  // (the picture in a corner, or cut off). A window manager that never
  // answers holds it back for these frames at most.
  int unsettledFrames = 0;
  // Whether the system reported a new window size since that switch.
  bool resizedSinceSet = false;
  bool minimised = false;
  bool hidden = true;
  // The window lost the keyboard to another one; the game waits meanwhile.
  bool unfocused = false;
  // Raised from SDL's event watch the moment the renderer reports that its
  // textures are gone, so the next present finds out even before the queue
  // is pumped.
  std::atomic<bool> renderReset{false};
};

// The size of the window's drawing area as the system itself has it (the
// X server, or Windows' client area); false where SDL gives no way to ask.
bool systemWindowSize(SDL_Window* window, int& width, int& height);

// The virtual-key code of an SDL key, or 0 for a key the game never hears of.
uint32_t virtualKeyFor(SDL_Keycode key, SDL_Scancode scancode);

// When VEL_FRAME_TIMES names a file, the moment of every present (in
// microseconds) is kept and written there at the end, one a line: the
// measurement behind tools/measure-pacing.
class FrameTimes {
 public:
  FrameTimes();
  ~FrameTimes();
  FrameTimes(const FrameTimes&) = delete;
  FrameTimes& operator=(const FrameTimes&) = delete;
  void presented() {
    if (!path_.empty()) times_.push_back(WallClockPacer::Clock::now());
  }

 private:
  std::string path_;
  std::vector<WallClockPacer::Clock::time_point> times_;
};

// Controllers through SDL's game-controller layer, hot-plugged. Their
// buttons and the left stick become the same key messages as the keyboard's.
class Gamepads {
 public:
  Gamepads() = default;
  ~Gamepads() { closeAll(); }
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  // True for an event that was a controller's.
  bool handle(const SDL_Event& event, WindowSystem& queue);
  // Lets go of every key a controller holds, e.g. when the window loses focus.
  void releaseAll(WindowSystem& queue);
  void closeAll();
  int count() const { return static_cast<int>(pads_.size()); }

  // The controller inputs the game hears: seven buttons and four stick
  // directions.
  static constexpr int kInputs = 11;

 private:
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    bool held[kInputs] = {};
  };
  Pad* find(SDL_JoystickID id);
  void set(Pad& pad, int input, bool down, WindowSystem& queue);

  std::vector<Pad> pads_;
  // How many inputs hold each key down, so that a direction on both the
  // D-pad and the stick is one key-down and one key-up.
  int holders_[256] = {};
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
  bool vsync() const { return pacer_.vsync(); }

 private:
  Result draw(const uint16_t* pixels);
  bool createRenderer();
  bool displayRunsAt60Hz() const;
  void destroyRenderer();
  // The streaming texture; with the software renderer it holds the picture
  // already scaled by `factor`.
  bool createTexture(int factor);
  bool recoverFromReset();
  int fittingFactor() const;
  bool scaleIntoTexture(const uint16_t* pixels);
  // Whether the window has the size the game last set (see
  // SdlScreen::unsettledFrames); counts the frames held back meanwhile.
  bool windowSettled();
  // The software path: the picture straight into the window's own surface.
  bool useWindowSurface();
  Result drawIntoWindowSurface(const uint16_t* pixels);

  SdlScreen& screen_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Between open and close; the renderer may still be missing for a while
  // after a lost device.
  bool opened_ = false;
  bool software_ = false;
  int textureFactor_ = 1;
  // No renderer: the window's surface, filled by hand (where the only
  // OpenGL is a software rasteriser), and the colours of the picture's
  // 65536 values in that surface's format.
  bool windowSurface_ = false;
  uint32_t colourFormat_ = 0;
  std::vector<uint32_t> colours_;
  bool wrongModePending_ = false;
  // On a 60 Hz display the presents wait for the refresh (vsync) and set the
  // pace themselves; the pacer only keeps a frame from starting before its
  // time in case the vsync turns out not to wait (some drivers ignore it for
  // a hidden or covered window), and gives the vsync up when that keeps
  // happening. Elsewhere it sleeps until deadlines 1/60 s apart.
  WallClockPacer pacer_;
  FrameTimes times_;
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
  bool minimised() const override {
    return screen_.minimised || screen_.hidden || screen_.unfocused;
  }
  void pumpInput(WindowSystem& queue) override;
  void messageBox(const char* text, const char* caption, uint32_t flags) override;
  void sleep(uint32_t milliseconds) override;
  int systemMetric(int index) const override;

 private:
  void toggleFullScreen();
  void onWindowEvent(const SDL_WindowEvent& event, WindowSystem& queue);
  void onKey(const SDL_KeyboardEvent& event, WindowSystem& queue);
  // The game set the window's size: what comes next is the window manager's.
  void sizeSetByUs();
  void checkServerSize();

  SdlScreen& screen_;
  SdlPresenter& presenter_;
  Gamepads gamepads_;
  bool watching_ = false;
  // The Enter of an Alt+Enter is the display's; its key-up stays here too.
  bool swallowEnterUp_ = false;
  // When the window's real size was last compared with SDL's idea of it,
  // and the differing size seen then (0 x 0: none).
  uint64_t sizeCheckedAt_ = 0;
  int differingWidth_ = 0;
  int differingHeight_ = 0;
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

class SdlFolders final : public SystemFolders {
 public:
  std::filesystem::path programFolder() override;
  std::filesystem::path userDataFolder() override;
};

// Loads a WAV file, or its bytes, into a mixer chunk after checking it. Only
// the sample bytes the file really holds reach the mixer, whatever its
// header claims. The mixer must be open.
Result loadWave(const char* fileName, Mix_Chunk*& chunk);
Result loadWaveBytes(std::vector<uint8_t> bytes, Mix_Chunk*& chunk);

struct SdlPlatform::Parts {
  SdlScreen screen;
  SdlFolders folders;
  SdlPresenter presenter{screen};
  SdlWindows windows{screen, presenter};
  BmpImageDecoder images;
  SdlSound sound;
};

}  // namespace vel
