#include "platform/sdl/sdl_platform.h"

#include <SDL.h>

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

}  // namespace vel
