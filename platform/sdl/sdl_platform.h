// The desktop platform on SDL2 and SDL2_mixer. This header hides SDL; only
// the sources in this folder include SDL's headers.
#pragma once
#include <memory>

#include "platform/display_backend.h"
#include "platform/sound_device.h"
#include "platform/window_system.h"

namespace vel {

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

  struct Parts;

 private:
  std::unique_ptr<Parts> parts_;
};

}  // namespace vel
