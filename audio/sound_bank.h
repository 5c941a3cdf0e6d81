// The game's ten sound effects, loaded once and played one-shot. Each effect
// has one buffer, so replaying an effect cuts it off and starts it afresh.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "game/effects.h"
#include "platform/sound_device.h"

namespace vel {

constexpr int kEffectCount = fx::kCount;

const char* effectFile(int effect);

class SoundBank {
 public:
  explicit SoundBank(SoundDevice& device) : device_(device) {}
  ~SoundBank();
  SoundBank(const SoundBank&) = delete;
  SoundBank& operator=(const SoundBank&) = delete;

  // Opens the device and loads the effects in order; the first failure ends
  // it with that code, keeping the clips loaded so far.
  Result init();
  void playEffect(int effect);

  int32_t soundOn = 1;

  int loadedCount() const;

 private:
  SoundDevice& device_;
  std::array<std::unique_ptr<SoundClip>, kEffectCount> effects_;
};

}  // namespace vel
