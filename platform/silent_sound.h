// A sound device that opens nothing: for machines without a sound card, or
// a player who asked for none. The effects are still checked, so a broken
// installation is reported just as with a real device (with the sound off
// the game then goes on silent).
#pragma once
#include "platform/sound_device.h"

namespace vel {

class SilentSound final : public SoundDevice {
 public:
  Result initialize(int32_t cooperativeLevel, int32_t channels, int32_t samplesPerSecond,
                    int32_t bitsPerSample) override;
  Result createClip(std::unique_ptr<SoundClip>& slot, const char* fileName, uint32_t creationFlags,
                    uint32_t bufferCount) override;
  void release() override {}
};

}  // namespace vel
