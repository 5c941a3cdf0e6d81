// A sound file as the game loads it: the WAV check, then the mixer's own
// loading from memory with the data length cut to what is present.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sdl/sdl_platform_parts.h"

namespace {

// The mixer stays open for the whole run, as in the game.
vel::SdlSound* sound = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  sound = new vel::SdlSound;
  if (sound->initialize(2, 2, 22050, 16) < 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vel::WaveFormat format;
  const vel::Result checked = vel::checkWaveBytes(data, size, &format);
  if (!vel::failed(checked) &&
      (format.dataBytes == 0 || format.dataChunkOffset + 8ull + format.dataBytes > size)) {
    std::abort();  // the check promised data that is not there
  }
  Mix_Chunk* chunk = nullptr;
  const vel::Result loaded = vel::loadWaveBytes(std::vector<uint8_t>(data, data + size), chunk);
  if (!vel::failed(loaded) && vel::failed(checked)) std::abort();  // loaded past the check
  if (chunk != nullptr) Mix_FreeChunk(chunk);
  return 0;
}
