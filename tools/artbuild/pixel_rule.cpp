// How one rendered pixel becomes one BMP pixel.
#include "artbuild/pixel_rule.h"

#include <algorithm>

namespace vel::art {
namespace {

uint8_t channel(uint32_t argb, int shift) {
  return static_cast<uint8_t>((argb >> shift) & 0xff);
}

uint8_t unpremultiply(uint8_t value, uint8_t alpha) {
  return static_cast<uint8_t>(std::min(255u, (value * 255u + alpha / 2u) / alpha));
}

}  // namespace

Rgb keyedPixel(uint32_t argb) {
  const uint8_t alpha = channel(argb, 24);
  if (alpha < 128) return {};
  Rgb c{unpremultiply(channel(argb, 16), alpha), unpremultiply(channel(argb, 8), alpha),
        unpremultiply(channel(argb, 0), alpha)};
  if (c.r < kDarkest && c.g < kDarkest && c.b < kDarkest) c = {kDarkest, kDarkest, kDarkest};
  return c;
}

Rgb opaquePixel(uint32_t argb) {
  // Premultiplied colour is exactly the colour over black.
  const Rgb c{channel(argb, 16), channel(argb, 8), channel(argb, 0)};
  return blackInRgb565(c) ? Rgb{} : c;
}

}  // namespace vel::art
