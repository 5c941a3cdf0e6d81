// The desktop platform on SDL2: start-up, the pieces it is made of, and
// shutting SDL down.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <string>

#include "platform/sdl/sdl_platform_parts.h"

namespace vel {

SdlPlatform::SdlPlatform() : parts_(std::make_unique<Parts>()) {}

SdlPlatform::~SdlPlatform() {
  // Mixer, renderer and window go first, in that order, while SDL still runs.
  parts_.reset();
  SDL_Quit();
}

WindowBackend& SdlPlatform::windows() {
  return parts_->windows;
}
Presenter& SdlPlatform::presenter() {
  return parts_->presenter;
}
ImageDecoder& SdlPlatform::images() {
  return parts_->images;
}
SoundDevice& SdlPlatform::sound() {
  return parts_->sound;
}
SystemFolders& SdlPlatform::folders() {
  return parts_->folders;
}

void SdlPlatform::chooseWindow(const WindowChoice& choice) {
  parts_->screen.fullScreen = choice.fullScreen;
  parts_->screen.askedScale = choice.scale > 0 ? choice.scale : 0;
}

WindowChoice SdlPlatform::windowAtQuit() const {
  const SdlScreen& screen = parts_->screen;
  WindowChoice choice{screen.fullScreen, 0};
  if (screen.lastWindowedFactor > 0 && screen.lastWindowedFactor != screen.openedFactor) {
    choice.scale = screen.lastWindowedFactor;
  }
  return choice;
}

namespace {

// SDL hands out UTF-8; a path built from a plain char string would read it in
// the system's code page on Windows and miss a folder with non-ASCII letters.
std::filesystem::path utf8Path(const char* text) {
  const std::string bytes(text);
  return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

}  // namespace

std::filesystem::path SdlFolders::programFolder() {
  char* base = SDL_GetBasePath();
  if (base == nullptr) return {};
  std::filesystem::path folder = utf8Path(base);
  SDL_free(base);
  return folder;
}

std::filesystem::path SdlFolders::userDataFolder() {
  // No organisation: the folder is just "vel" ($XDG_DATA_HOME/vel or
  // ~/.local/share/vel here, %APPDATA%\vel on Windows). SDL creates it.
  char* pref = SDL_GetPrefPath("", "vel");
  if (pref == nullptr) return {};
  std::filesystem::path folder = utf8Path(pref);
  SDL_free(pref);
  return folder;
}

}  // namespace vel
