// A picture file as the game decodes it: the header check, the check that
// every row is there, and the decoding into the game's pixels. The row-by-row
// reading of plain 24-bit files must give what the general decoder gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vel::Image image;
  const vel::Result result = vel::decodeBmp(data, size, image);
  if (!vel::failed(result)) {
    if (image.width < 1 || image.width > 4096 || image.height < 1 || image.height > 4096 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
      std::abort();
    }
  }
  vel::Image general;
  if (vel::decodeBmpInGeneral(data, size, general) != result) std::abort();
  if (!vel::failed(result) && (general.width != image.width || general.height != image.height ||
                               general.pixels != image.pixels)) {
    std::abort();
  }
  return 0;
}
