/*
 * Reads BMP pictures through SDL only after their header passes a size check, so SDL never parses
 * a file declaring a side outside 1 to 4096. The path entry points read a bounded regular file,
 * the byte entry points check the header, SDL builds the surface, and decodeBmp turns it into
 * 24-bit colours in an Image, row by row.
 */
#include "platform/sdl/sdl_image_decoder.h"

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/regular_file.h"

namespace vel {
namespace {

constexpr int32_t kMaxSide = 4096;

int32_t le32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

bool bmpHeaderPlausible(const uint8_t* header, size_t got) {
  if (header == nullptr || got < 18 || header[0] != 'B' || header[1] != 'M') return false;
  // The info header's own size, at offset 14 after the 14-byte file header, tells the 12-byte core
  // kind from the 40-byte-or-larger kinds.
  const int32_t infoSize = le32(header + 14);
  int32_t width = 0;
  int32_t height = 0;
  if (infoSize == 12) {
    // The old core header keeps 16-bit sizes.
    if (got < 26) return false;
    width = header[18] | (header[19] << 8);
    height = header[20] | (header[21] << 8);
  } else {
    // The two 32-bit sides sit at offsets 18 to 25, so 26 bytes are needed.
    if (infoSize < 40 || got < 26) return false;
    width = le32(header + 18);
    height = le32(header + 22);
    // INT32_MIN cannot be negated, so it stays negative and fails the range check below; -480
    // becomes 480.
    if (height < 0 && height != INT32_MIN) height = -height;  // top-down picture
  }
  return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

SDL_Surface* loadCheckedBmp(const char* path) {
  std::vector<uint8_t> bytes;
  if (!readRegularFile(path, kMaxBmpFileBytes, bytes)) return nullptr;
  return loadCheckedBmp(bytes.data(), bytes.size());
}

SDL_Surface* loadCheckedBmp(const uint8_t* bytes, size_t size) {
  if (!bmpHeaderPlausible(bytes, size)) return nullptr;
  SDL_RWops* source = SDL_RWFromConstMem(bytes, static_cast<int>(size));
  // Passing 1 makes SDL_LoadBMP_RW close the source itself, on success or failure.
  return source == nullptr ? nullptr : SDL_LoadBMP_RW(source, 1);
}

Result SdlImageDecoder::decode(const char* path, Image& out) {
  std::vector<uint8_t> bytes;
  if (path == nullptr || !readRegularFile(path, kMaxBmpFileBytes, bytes)) return kFail;
  return decodeBmp(bytes.data(), bytes.size(), out);
}

Result decodeBmp(const uint8_t* bytes, size_t size, Image& out) {
  SDL_Surface* loaded = loadCheckedBmp(bytes, size);
  if (loaded == nullptr) return kFail;
  // Whatever the file's depth or palette, each pixel becomes one 32-bit word with the colour in
  // its low 24 bits.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(loaded);
  if (rgb == nullptr) return kFail;
  out.width = rgb->w;
  out.height = rgb->h;
  out.pixels.resize(static_cast<size_t>(rgb->w) * rgb->h);
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
    // Rows are stepped by pitch, since a surface row may be padded beyond width times four bytes.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                        y * rgb->pitch);
    for (int x = 0; x < rgb->w; ++x)
      out.pixels[static_cast<size_t>(y) * rgb->w + x] = row[x] & 0xFFFFFF;
  }
  SDL_UnlockSurface(rgb);
  SDL_FreeSurface(rgb);
  return kOk;
}

}  // namespace vel
