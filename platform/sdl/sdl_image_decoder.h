// Reads BMP files through SDL, after checking the header so that a damaged
// or hostile file cannot make the load allocate from absurd dimensions.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/display_backend.h"

struct SDL_Surface;

namespace vel {

class SdlImageDecoder : public ImageDecoder {
 public:
  Result decode(const char* path, Image& out) override;
};

// The header check on its own: true when the bytes hold at least a whole BMP
// header that declares a width and height from 1 to 4096.
bool bmpHeaderPlausible(const uint8_t* header, size_t size);

// A 4096 x 4096 picture at 32 bits with the largest header and palette.
constexpr size_t kMaxBmpFileBytes = 4096u * 4096u * 4u + 2048u;

// Reads a BMP file, or its bytes, through SDL once the header passed the
// check; null when the file is not a regular file, too large or unreadable.
SDL_Surface* loadCheckedBmp(const char* path);
SDL_Surface* loadCheckedBmp(const uint8_t* bytes, size_t size);

// What decode does once the file is read.
Result decodeBmp(const uint8_t* bytes, size_t size, Image& out);

}  // namespace vel
