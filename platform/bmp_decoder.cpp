// BMP files checked and decoded into the game's pixels, the same on every
// backend.
#include "platform/bmp_decoder.h"

#include <cstdint>
#include <vector>

#include "platform/little_endian.h"
#include "platform/prefaulted.h"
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

// Whether every pixel of a palette picture names an entry of its palette.
// The general decoder takes as palette whatever lies between the headers and
// the pixels, counted its own way (which it does not check for a core
// header), and looks up any index in a table it never cleared: an index past
// the palette would paint with whatever that memory held. Such a picture is
// a broken one. True for pictures without a palette.
bool paletteCoversPixels(const unsigned char* bytes, size_t size) {
  const int64_t offset = readLe32(bytes + 10);
  const int32_t infoSize = readLe32Signed(bytes + 14);
  const bool core = infoSize == 12;
  if (!core && size < 30) return false;
  const int32_t bitsPerPixel = readLe16(bytes + (core ? 24 : 28));
  if (bitsPerPixel >= 16) return true;
  const int64_t width = core ? readLe16(bytes + 18) : readLe32Signed(bytes + 18);
  int64_t height = core ? readLe16(bytes + 20) : readLe32Signed(bytes + 22);
  if (height < 0) height = -height;
  // The decoder's own count of entries: three bytes each behind a core
  // header (reckoned 12 bytes short), four behind any other.
  const int64_t entries = core ? (offset - 14 - 24) / 3 : (offset - 14 - infoSize) / 4;
  if (entries < 1 || entries > 256) return false;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return true;  // refused anyway
  const int64_t rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
  if (offset < 0 || offset + rowBytes * height > static_cast<int64_t>(size)) return false;
  const int32_t perByte = 8 / bitsPerPixel;
  const unsigned mask = (1u << bitsPerPixel) - 1;
  for (int64_t y = 0; y < height; ++y) {
    const unsigned char* row = bytes + offset + rowBytes * y;
    for (int64_t x = 0; x < width; ++x) {
      const int32_t shift = 8 - bitsPerPixel * (1 + static_cast<int32_t>(x % perByte));
      if (((row[x / perByte] >> shift) & mask) >= entries) return false;
    }
  }
  return true;
}

// The layout of the game's own pictures and of most BMP writers: the 40-byte
// info header, 24 bits a pixel, no compression, the pixels straight behind
// the headers. The general decoder reads such a file a byte at a time through
// a call each, which made it most of start-up; this reads it row by row, to
// the same pixels. False for any other layout. The header check and the
// check that every row is present have passed.
bool decodePlain24(const unsigned char* bytes, size_t size, Image& out) {
  constexpr uint32_t kPixelsAt = 54;
  if (size < kPixelsAt || readLe32(bytes + 10) != kPixelsAt || readLe32(bytes + 14) != 40 ||
      readLe16(bytes + 26) != 1 || readLe16(bytes + 28) != 24 || readLe32(bytes + 30) != 0) {
    return false;
  }
  const int32_t width = readLe32Signed(bytes + 18);
  const int32_t height = readLe32Signed(bytes + 22);
  const int32_t rows = height < 0 ? -height : height;
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
  out.width = width;
  out.height = rows;
  resizePrefaulted(out.pixels, static_cast<size_t>(width) * static_cast<size_t>(rows));
  uint32_t* to = out.pixels.data();
  for (int32_t y = 0; y < rows; ++y, to += width) {
    // A positive height stores the bottom row first.
    const int32_t stored = height > 0 ? rows - 1 - y : y;
    const unsigned char* p = bytes + kPixelsAt + stride * static_cast<size_t>(stored);
    for (int32_t x = 0; x < width; ++x, p += 3) {
      to[x] = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
    }
  }
  return true;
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
  return path != nullptr && readRegularFilePrefix(path, kHeaderBytes, header) &&
         bmpHeaderPlausible(header.data(), header.size());
}

Result BmpImageDecoder::decode(const char* path, Image& out) {
  // Only a regular file: a FIFO in a picture's place would block for ever.
  if (path == nullptr || !readRegularFile(path, kMaxFileBytes, bytes_)) return kFail;
  return decodeBmp(bytes_.data(), bytes_.size(), out);
}

Result decodeBmp(const unsigned char* bytes, size_t size, Image& out) {
  if (!bmpHeaderPlausible(bytes, size) || !pixelRowsPresent(bytes, size)) return kFail;
  if (decodePlain24(bytes, size, out)) return kOk;
  return decodeBmpInGeneral(bytes, size, out);
}

Result decodeBmpInGeneral(const unsigned char* bytes, size_t size, Image& out) {
  if (!bmpHeaderPlausible(bytes, size) || !pixelRowsPresent(bytes, size) ||
      !paletteCoversPixels(bytes, size)) {
    return kFail;
  }
  int width = 0;
  int height = 0;
  unsigned char* rgb = decodeStbBmp(bytes, static_cast<int>(size), width, height);
  if (rgb == nullptr) return kFail;
  out.width = width;
  out.height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  resizePrefaulted(out.pixels, count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = rgb + 3 * i;
    out.pixels[i] = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
  }
  freeStbPixels(rgb);
  return kOk;
}

}  // namespace vel
