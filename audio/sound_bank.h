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
  // Whether init got as far as opening the device.
  bool deviceOpened() const { return opened_; }
  // Lets go of the effects and the device: the bank stays silent.
  void silence();
  void playEffect(int effect);

  int32_t soundOn = 1;

  int loadedCount() const;

 private:
  SoundDevice& device_;
  std::array<std::unique_ptr<SoundClip>, kEffectCount> effects_;
  bool opened_ = false;
};

}  // namespace vel
