// Checking a WAV file before it is played: a RIFF/WAVE header, its format
// chunk, and a data chunk the file really holds (a longer claim is cut to
// what is there).
#include <cstring>
#include <vector>

#include "platform/little_endian.h"
#include "platform/regular_file.h"
#include "platform/sound_device.h"

namespace vel {

Result checkWaveBytes(const uint8_t* bytes, size_t size, WaveFormat* format) {
  if (bytes == nullptr && size != 0) return kInvalidArg;
  if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return kFail;
  }
  WaveFormat found;
  bool haveFormat = false;
  // Walk the chunks; a broken length ends the walk at the end of the file.
  uint64_t at = 12;
  for (int chunks = 0; chunks < 1024 && at + 8 <= size; ++chunks) {
    const uint8_t* chunk = bytes + at;
    const uint32_t length = readLe32(chunk + 4);
    at += 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16 || at + 16 > size) return kFail;
      const uint8_t* fmt = bytes + at;
      found.formatTag = readLe16(fmt);
      found.channels = readLe16(fmt + 2);
      found.samplesPerSecond = readLe32(fmt + 4);
      found.bitsPerSample = readLe16(fmt + 14);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || length == 0) return kFail;
      // The data must really be there, not just announced.
      if (size <= at) return kFail;
      const uint64_t present = size - at;
      found.dataBytes = present < length ? static_cast<uint32_t>(present) : length;
      found.dataChunkOffset = static_cast<uint32_t>(at - 8);
      if (format != nullptr) *format = found;
      return kOk;
    }
    at += static_cast<uint64_t>(length) + (length & 1);
  }
  return kFail;
}

Result checkWaveFile(const char* fileName, WaveFormat* format) {
  if (fileName == nullptr) return kInvalidArg;
  std::vector<uint8_t> bytes;
  if (!readRegularFile(fileName, kMaxWaveFileBytes, bytes)) return kFail;
  return checkWaveBytes(bytes.data(), bytes.size(), format);
}

}  // namespace vel
