// The desktop platform on SDL2 and SDL2_mixer. This header hides SDL; only
// the sources in this folder include SDL's headers.
#pragma once
#include <memory>
#include <string_view>

#include "platform/display_backend.h"
#include "platform/sound_device.h"
#include "platform/system_folders.h"
#include "platform/window_system.h"

namespace vel {

// Full screen or a window, and the window's factor (0: the largest that
// fits the desktop comfortably).
struct WindowChoice {
  bool fullScreen = true;
  int scale = 0;
};

class SdlPlatform {
 public:
  SdlPlatform();
  ~SdlPlatform();
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  WindowBackend& windows();
  Presenter& presenter();
  ImageDecoder& images();
  SoundDevice& sound();
  SystemFolders& folders();

  // How the window opens; set before the program starts.
  void chooseWindow(const WindowChoice& choice);
  // How the player left it: full screen or not, and the window's factor if
  // the player changed it from the one it opened with (else 0).
  WindowChoice windowAtQuit() const;

  struct Parts;

 private:
  std::unique_ptr<Parts> parts_;
};

// A message box titled "Vel", also before SDL is started or a window is
// open (a MessageBoxShower for showProgramText). False where no box can be
// shown: no display, or SDL asked to draw nowhere (SDL_VIDEODRIVER=dummy).
bool showSdlMessageBox(std::string_view text, bool error);

}  // namespace vel
