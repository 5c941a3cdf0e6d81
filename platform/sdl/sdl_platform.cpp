// The desktop platform on SDL2: start-up, the pieces it is made of, and
// shutting SDL down.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifdef _WIN32

std::filesystem::path SdlFolders::userDataFolder() {
  // No organisation: the folder is just "vel" (%APPDATA%\\vel). SDL creates it.
  char* pref = SDL_GetPrefPath("", "vel");
  if (pref == nullptr) return {};
  std::filesystem::path folder = utf8Path(pref);
  SDL_free(pref);
  return folder;
}

#else

namespace {

// The base of the player's data by the XDG base directory rules:
// $XDG_DATA_HOME when it is an absolute path, ~/.local/share otherwise (an
// empty or relative value is to be ignored, which SDL does not do).
std::filesystem::path dataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') home = env;
  if (home.empty()) {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return {};
  return std::filesystem::path(home) / ".local" / "share";
}

}  // namespace

std::filesystem::path SdlFolders::userDataFolder() {
  const std::filesystem::path base = dataHome();
  if (base.empty()) return {};
  std::filesystem::path folder = base / "vel";
  // Each missing level private to the player, as the rules ask. A folder
  // that cannot be made is still the one named when a save then fails.
  std::filesystem::path level;
  for (const std::filesystem::path& part : folder) {
    level /= part;
    ::mkdir(level.c_str(), 0700);
  }
  return folder;
}

#endif

}  // namespace vel
