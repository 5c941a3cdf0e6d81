// Reads BMP files through SDL, after checking the header so that a damaged
// or hostile file cannot make the load allocate from absurd dimensions.
#pragma once
#include "platform/display_backend.h"

namespace vel {

class SdlImageDecoder : public ImageDecoder {
 public:
  Result decode(const char* path, Image& out) override;
};

// The header check on its own: true when the file is at least a whole BMP
// header and declares a width and height from 1 to 4096.
bool bmpHeaderPlausible(const char* path);

}  // namespace vel
