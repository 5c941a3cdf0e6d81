// Loading the ten sound effects from Sounds/ and playing them one-shot.
#include "audio/sound_bank.h"

#include <iterator>

namespace vel {
namespace {

// By effect number (game/effects.h).
constexpr const char* kFiles[] = {
    "Sounds/Ei.wav",    "Sounds/Haibiss.wav", "Sounds/drop.wav", "Sounds/Koboldtreffer.wav",
    "Sounds/Krebs.wav", "Sounds/Pock.wav",    "Sounds/Bock.wav", "Sounds/Juhu.wav",
    "Sounds/Furz.wav",  "Sounds/Bells.wav",
};
// Ties the file table to the effect count, so an effect added in one place and not the other stops
// the build.
static_assert(std::size(kFiles) == kEffectCount, "one sound file for every effect");

// Priority cooperative level; the output is 22050 Hz, 16-bit stereo.
constexpr int32_t kPriorityLevel = 2;

}  // namespace

// Out-of-range numbers give null rather than reading past the table.
const char* effectFile(int effect) {
  return effect >= 0 && effect < kEffectCount ? kFiles[effect] : nullptr;
}

// The clips are let go before the device they were created on.
SoundBank::~SoundBank() {
  for (auto& clip : effects_) clip.reset();
  device_.release();
}

Result SoundBank::init() {
  const Result opened = device_.initialize(kPriorityLevel, 2, 22050, 16);
  if (failed(opened)) return opened;
  // Set before loading the clips, so a failed clip load still reports that the device is open.
  opened_ = true;
  for (int n = 0; n < kEffectCount; ++n) {
    const Result created = device_.createClip(effects_[n], kFiles[n], 0, 1);
    if (failed(created)) return created;
  }
  return kOk;
}

void SoundBank::silence() {
  for (auto& clip : effects_) clip.reset();
  if (opened_) device_.release();
  opened_ = false;
}

void SoundBank::playEffect(int effect) {
  // A soundOn of 0 mutes every effect.
  if (soundOn == 0) return;
  // A null clip is one never loaded (init stopped early) or dropped by silence, so playing it does
  // nothing.
  if (effect < 0 || effect >= kEffectCount || effects_[effect] == nullptr) return;
  SoundClip& clip = *effects_[effect];
  if (clip.isPlaying()) {
    clip.stop();
    clip.rewind();
  }
  clip.play(0, 0);
}

int SoundBank::loadedCount() const {
  int count = 0;
  for (const auto& clip : effects_) count += clip != nullptr ? 1 : 0;
  return count;
}

}  // namespace vel
