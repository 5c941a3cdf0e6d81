// The sound layer: an output device and clips, one playback buffer each.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/result.h"

namespace vel {

class SoundClip {
 public:
  virtual ~SoundClip() = default;
  virtual bool isPlaying() = 0;
  // Stops playback; the play position stays where it is.
  virtual void stop() = 0;
  virtual void rewind() = 0;
  // Starts once, not looping, from the current position; a clip that ran to
  // its end by itself starts from its beginning.
  virtual Result play(uint32_t priority, uint32_t flags) = 0;
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // Opens the default output device; releases any device held before.
  virtual Result initialize(int32_t cooperativeLevel, int32_t channels, int32_t samplesPerSecond,
                            int32_t bitsPerSample) = 0;
  // Reads a RIFF WAVE file into one playback buffer and stores the clip in
  // the slot. On failure the slot is left as it was.
  virtual Result createClip(std::unique_ptr<SoundClip>& slot, const char* fileName,
                            uint32_t creationFlags, uint32_t bufferCount) = 0;
  virtual void release() = 0;
};

// Checks a RIFF WAVE file: "RIFF", "WAVE", a "fmt " chunk and a non-empty
// "data" chunk. Fills the format when given. Only a regular file of at most
// kMaxWaveFileBytes is read; anything else fails like an unreadable file.
struct WaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint16_t bitsPerSample = 0;
  // The sample bytes really present: the data chunk's length, or less when
  // the file ends before the chunk does.
  uint32_t dataBytes = 0;
  // Where the "data" chunk's header starts in the file.
  uint32_t dataChunkOffset = 0;
};
// Sound effects are short; a larger file is refused before it is read whole.
constexpr size_t kMaxWaveFileBytes = 64u << 20;
Result checkWaveFile(const char* fileName, WaveFormat* format);
// The same check on a file's bytes already in memory.
Result checkWaveBytes(const uint8_t* bytes, size_t size, WaveFormat* format);

}  // namespace vel
