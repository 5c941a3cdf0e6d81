// The sound device that opens nothing, but still checks every effect.
#include "platform/silent_sound.h"

namespace vel {
namespace {

// Every call does nothing. Play reports success though nothing sounds, and isPlaying always
// reports false.
class SilentClip final : public SoundClip {
 public:
  bool isPlaying() override { return false; }
  void stop() override {}
  void rewind() override {}
  Result play(uint32_t, uint32_t) override { return kOk; }
};

}  // namespace

// Ignores every argument and opens nothing, so it cannot fail.
Result SilentSound::initialize(int32_t, int32_t, int32_t, int32_t) {
  return kOk;
}

Result SilentSound::createClip(std::unique_ptr<SoundClip>& slot, const char* fileName, uint32_t,
                               uint32_t) {
  if (fileName == nullptr) return kInvalidArg;
  // The file is still read and checked, so a missing or broken effect fails here just as with a
  // real device.
  const Result checked = checkWaveFile(fileName, nullptr);
  if (failed(checked)) return checked;
  // The slot is replaced only after the check passes, so on failure it stays as it was.
  slot = std::make_unique<SilentClip>();
  return kOk;
}

}  // namespace vel
