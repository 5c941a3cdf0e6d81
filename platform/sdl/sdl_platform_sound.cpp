// The sound effects on SDL2_mixer: one mixer channel per clip, so an effect
// never overlaps itself.
#include <SDL.h>
#include <SDL_mixer.h>

#include <utility>
#include <vector>

#include "platform/regular_file.h"
#include "platform/sdl/sdl_platform_parts.h"

namespace vel {
namespace {

// Ten effects, ten channels (the mixer's default is eight).
constexpr int kChannels = 10;
constexpr int kChunkSamples = 1024;

class SdlClip final : public SoundClip {
 public:
  SdlClip(std::shared_ptr<MixerState> mixer, int channel, Mix_Chunk* chunk)
      : mixer_(std::move(mixer)),
        generation_(mixer_->generation),
        channel_(channel),
        chunk_(chunk) {}

  ~SdlClip() override {
    if (ownsChannel()) Mix_HaltChannel(channel_);
    // Freeing is safe with the mixer closed: the chunk is plain memory then.
    Mix_FreeChunk(chunk_);
  }
  SdlClip(const SdlClip&) = delete;
  SdlClip& operator=(const SdlClip&) = delete;

  bool isPlaying() override { return ownsChannel() && Mix_Playing(channel_) != 0; }

  void stop() override {
    if (ownsChannel()) Mix_HaltChannel(channel_);
  }

  void rewind() override {
    // Nothing to do: a halted mixer channel keeps no position, so the next
    // play starts the effect from its first sample anyway.
  }

  Result play(uint32_t /*priority*/, uint32_t /*flags*/) override {
    if (!mixerOurs()) return kNoSoundDevice;
    return Mix_PlayChannel(channel_, chunk_, 0) == channel_ ? kOk : kFail;
  }

 private:
  // The device that made this clip is still open (not closed or reopened).
  bool mixerOurs() const { return mixer_->open && mixer_->generation == generation_; }
  // ... and the clip's channel holds this clip's sound.
  bool ownsChannel() const { return mixerOurs() && Mix_GetChunk(channel_) == chunk_; }

  std::shared_ptr<MixerState> mixer_;
  uint32_t generation_;
  int channel_;
  Mix_Chunk* chunk_;
};

}  // namespace

Result loadWave(const char* fileName, Mix_Chunk*& chunk) {
  std::vector<uint8_t> bytes;
  if (fileName == nullptr || !readRegularFile(fileName, kMaxWaveFileBytes, bytes)) return kFail;
  return loadWaveBytes(std::move(bytes), chunk);
}

Result loadWaveBytes(std::vector<uint8_t> bytes, Mix_Chunk*& chunk) {
  WaveFormat format;
  const Result checked = checkWaveBytes(bytes.data(), bytes.size(), &format);
  if (failed(checked)) return checked;
  // The mixer allocates what the data chunk's header announces before it
  // reads a byte: it is told only of the samples the file really holds, and
  // sees nothing after them.
  uint8_t* length = bytes.data() + format.dataChunkOffset + 4;
  for (int i = 0; i < 4; ++i) length[i] = static_cast<uint8_t>(format.dataBytes >> (8 * i));
  bytes.resize(static_cast<size_t>(format.dataChunkOffset) + 8 + format.dataBytes);
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (source == nullptr) return kFail;
  chunk = Mix_LoadWAV_RW(source, 1);
  return chunk == nullptr ? kFail : kOk;
}

Result SdlSound::initialize(int32_t /*cooperativeLevel*/, int32_t channels,
                            int32_t samplesPerSecond, int32_t bitsPerSample) {
  release();
  if (channels < 1 || channels > 8 || samplesPerSecond < 1000 || samplesPerSecond > 192000 ||
      (bitsPerSample != 8 && bitsPerSample != 16)) {
    return kInvalidArg;
  }
  // SDL opens no stand-in when there is no device: that is the game's
  // "no sound" failure.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kNoSoundDevice;
  const Uint16 format = bitsPerSample == 16 ? AUDIO_S16SYS : AUDIO_U8;
  if (Mix_OpenAudio(samplesPerSecond, format, channels, kChunkSamples) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return kNoSoundDevice;
  }
  mixer_->channels = Mix_AllocateChannels(kChannels);
  mixer_->open = true;
  nextChannel_ = 0;
  return kOk;
}

Result SdlSound::createClip(std::unique_ptr<SoundClip>& slot, const char* fileName,
                            uint32_t /*creationFlags*/, uint32_t /*bufferCount*/) {
  if (fileName == nullptr) return kInvalidArg;
  if (!mixer_->open) return kNoSoundDevice;
  Mix_Chunk* chunk = nullptr;
  const Result loaded = loadWave(fileName, chunk);
  if (failed(loaded)) return loaded;
  // Clip k plays on channel k; a device asked for more clips than effects
  // grows its channels rather than sharing one.
  const int channel = nextChannel_;
  if (channel >= mixer_->channels) mixer_->channels = Mix_AllocateChannels(channel + 1);
  if (channel >= mixer_->channels) {
    Mix_FreeChunk(chunk);
    return kOutOfMemory;
  }
  slot = std::make_unique<SdlClip>(mixer_, channel, chunk);
  ++nextChannel_;
  return kOk;
}

void SdlSound::release() {
  if (!mixer_->open) return;
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  mixer_->open = false;
  mixer_->channels = 0;
  ++mixer_->generation;
}

}  // namespace vel
