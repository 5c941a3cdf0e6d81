#include "platform/bmp_decoder.h"

#include <cstdint>
#include <vector>

#include "platform/little_endian.h"
#include "platform/regular_file.h"
#include "platform/stb_bmp.h"

namespace vel {
namespace {

constexpr int32_t kMaxSide = 4096;
// The largest file a picture of the largest size can need: 32 bits a pixel
// behind a generous header and palette.
constexpr size_t kMaxFileBytes = 64u * 1024 + 4u * kMaxSide * kMaxSide;
constexpr size_t kHeaderBytes = 26;

// Whether the file holds every row its header promises. The decoder would
// read the missing rows as black; a cut-off picture is a broken one.
bool pixelRowsPresent(const unsigned char* bytes, size_t size) {
  const int64_t offset = readLe32(bytes + 10);
  const int32_t infoSize = readLe32Signed(bytes + 14);
  int64_t width = 0;
  int64_t height = 0;
  int64_t bitsPerPixel = 0;
  if (infoSize == 12) {
    width = readLe16(bytes + 18);
    height = readLe16(bytes + 20);
    bitsPerPixel = readLe16(bytes + 24);
  } else {
    if (size < 34) return false;
    width = readLe32Signed(bytes + 18);
    height = readLe32Signed(bytes + 22);
    if (height < 0) height = -height;
    bitsPerPixel = readLe16(bytes + 28);
    // Run-length packed rows have no fixed size (and are not read anyway).
    const int32_t compression = readLe32Signed(bytes + 30);
    if (compression == 1 || compression == 2) return true;
  }
  const int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  return offset + rowBytes * height <= static_cast<int64_t>(size);
}

}  // namespace

bool bmpHeaderPlausible(const unsigned char* header, size_t got) {
  if (header == nullptr || got < 18 || header[0] != 'B' || header[1] != 'M') return false;
  const int32_t infoSize = readLe32Signed(header + 14);
  int32_t width = 0;
  int32_t height = 0;
  if (infoSize == 12) {
    // The old core header keeps 16-bit sizes.
    if (got < 26) return false;
    width = readLe16(header + 18);
    height = readLe16(header + 20);
  } else {
    if (infoSize < 40 || got < 26) return false;
    width = readLe32Signed(header + 18);
    height = readLe32Signed(header + 22);
    if (height < 0 && height != INT32_MIN) height = -height;  // top-down picture
  }
  return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

bool bmpHeaderPlausible(const char* path) {
  std::vector<uint8_t> header;
  return readRegularFilePrefix(path, kHeaderBytes, header) &&
         bmpHeaderPlausible(header.data(), header.size());
}

Result BmpImageDecoder::decode(const char* path, Image& out) {
  // Only a regular file: a FIFO in a picture's place would block for ever.
  std::vector<uint8_t> bytes;
  if (!readRegularFile(path, kMaxFileBytes, bytes)) return kFail;
  return decodeBmp(bytes.data(), bytes.size(), out);
}

Result decodeBmp(const unsigned char* bytes, size_t size, Image& out) {
  if (!bmpHeaderPlausible(bytes, size) || !pixelRowsPresent(bytes, size)) return kFail;
  int width = 0;
  int height = 0;
  unsigned char* rgb = decodeStbBmp(bytes, static_cast<int>(size), width, height);
  if (rgb == nullptr) return kFail;
  out.width = width;
  out.height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  out.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = rgb + 3 * i;
    out.pixels[i] = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
  }
  freeStbPixels(rgb);
  return kOk;
}

}  // namespace vel
