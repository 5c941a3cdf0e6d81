#include <cstdio>
#include <cstring>

#include "platform/little_endian.h"
#include "platform/sound_device.h"

namespace vel {
namespace {

struct File {
  std::FILE* f;
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

}  // namespace

Result checkWaveFile(const char* fileName, WaveFormat* format) {
  if (fileName == nullptr) return kInvalidArg;
  File file{std::fopen(fileName, "rb")};
  if (file.f == nullptr) return kFail;
  unsigned char header[12];
  if (std::fread(header, 1, 12, file.f) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
      std::memcmp(header + 8, "WAVE", 4) != 0) {
    return kFail;
  }
  WaveFormat found;
  bool haveFormat = false;
  // Walk the chunks; a broken length ends the walk at the end of the file.
  for (int chunks = 0; chunks < 1024; ++chunks) {
    unsigned char chunk[8];
    if (std::fread(chunk, 1, 8, file.f) != 8) break;
    const uint32_t size = readLe32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || std::fread(fmt, 1, 16, file.f) != 16) return kFail;
      found.formatTag = readLe16(fmt);
      found.channels = readLe16(fmt + 2);
      found.samplesPerSecond = readLe32(fmt + 4);
      found.bitsPerSample = readLe16(fmt + 14);
      haveFormat = true;
      // Chunks are padded to an even length; the sum wraps as a 32-bit number.
      const uint32_t rest = size - 16 + (size & 1);
      if (std::fseek(file.f, static_cast<long>(rest), SEEK_CUR) != 0) break;
      continue;
    }
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat || size == 0) return kFail;
      // The data must really be there, not just announced.
      const long start = std::ftell(file.f);
      if (std::fseek(file.f, 0, SEEK_END) != 0) return kFail;
      const long end = std::ftell(file.f);
      if (start < 0 || end <= start) return kFail;
      found.dataBytes =
          static_cast<uint32_t>(end - start) < size ? static_cast<uint32_t>(end - start) : size;
      if (format != nullptr) *format = found;
      return kOk;
    }
    const uint32_t padded = size + (size & 1);
    if (std::fseek(file.f, static_cast<long>(padded), SEEK_CUR) != 0) break;
  }
  return kFail;
}

}  // namespace vel
