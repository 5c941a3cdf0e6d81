// How one rendered pixel becomes one BMP pixel.
//
// The game keys pure black as transparent after converting a picture to
// RGB565, so the rule has two jobs: decide once and for all whether a pixel is
// transparent, and keep every pixel that stays from turning into black (and so
// into a hole) on the way to 16 bits.
#pragma once
#include <cstdint>

namespace vel::art {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The darkest value an opaque pixel of a keyed picture may have in every channel.
constexpr uint8_t kDarkest = 8;

// True when the colour turns into 0, the colour key, in RGB565.
constexpr bool blackInRgb565(Rgb c) {
  return c.r < 8 && c.g < 4 && c.b < 8;
}

// A pixel of a picture keyed on black. `argb` is a premultiplied 32-bit pixel
// (alpha in the top byte, then red, green, blue), as the renderer leaves it.
// Alpha below 128 gives pure black. Any other pixel keeps its own colour,
// un-premultiplied, so anti-aliased edges get no dark fringe; a colour darker
// than kDarkest in every channel is raised to kDarkest there, so dark eyes and
// outlines do not become holes.
Rgb keyedPixel(uint32_t argb);

// A pixel of a picture drawn over black (the title, the background tiles and
// the floors). A colour that turns into black in RGB565 anyway is written as
// pure black, so the file says plainly which pixels the key will take.
Rgb opaquePixel(uint32_t argb);

}  // namespace vel::art
