// A picture file as the game decodes it: the header check, the check that
// every row is there, and the decoding into the game's pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vel::Image image;
  if (!vel::failed(vel::decodeBmp(data, size, image))) {
    if (image.width < 1 || image.width > 4096 || image.height < 1 || image.height > 4096 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
      std::abort();
    }
  }
  return 0;
}
