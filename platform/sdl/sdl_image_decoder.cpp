#include "platform/sdl/sdl_image_decoder.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/little_endian.h"

namespace vel {
namespace {

constexpr int32_t kMaxSide = 4096;

}  // namespace

bool bmpHeaderPlausible(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char header[26];
  const size_t got = std::fread(header, 1, sizeof header, file);
  std::fclose(file);
  if (got < 18 || header[0] != 'B' || header[1] != 'M') return false;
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

Result SdlImageDecoder::decode(const char* path, Image& out) {
  if (path == nullptr || !bmpHeaderPlausible(path)) return kFail;
  SDL_Surface* loaded = SDL_LoadBMP(path);
  if (loaded == nullptr) return kFail;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(loaded);
  if (rgb == nullptr) return kFail;
  out.width = rgb->w;
  out.height = rgb->h;
  out.pixels.resize(static_cast<size_t>(rgb->w) * rgb->h);
  SDL_LockSurface(rgb);
  for (int y = 0; y < rgb->h; ++y) {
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
