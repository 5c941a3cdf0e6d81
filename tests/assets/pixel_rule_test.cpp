// The rule that turns a rendered pixel into a BMP pixel, on the cases that
// decide whether a picture gets holes, fringes or stray transparent spots.
#include "artbuild/pixel_rule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vel::art {
namespace {

// Packs the channels as 0xAARRGGBB: argb(255, 0, 0, 200) gives 0xFF0000C8.
constexpr uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

struct Case {
  const char* what;
  uint32_t rendered;  // premultiplied
  Rgb keyed, opaque;
};

// Lets gtest name a failing case by its description instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.what;
}

class PixelRuleTest : public ::testing::TestWithParam<Case> {};

// Each case checks both rules on the same rendered pixel.
TEST_P(PixelRuleTest, KeyedAndOpaque) {
  const Case& c = GetParam();
  EXPECT_EQ(keyedPixel(c.rendered), c.keyed);
  EXPECT_EQ(opaquePixel(c.rendered), c.opaque);
}

// Worked case: at alpha 200, un-premultiplying 100, 50 and 1 by 255 / 200 gives 127.5, 63.75 and
// 1.275, rounded to 128, 64 and 1. The opaque rule keeps the premultiplied values as they are,
// which is the pixel as drawn over black.
INSTANTIATE_TEST_SUITE_P(
    Cases, PixelRuleTest,
    ::testing::Values(
        Case{"nothing drawn", argb(0, 0, 0, 0), {0, 0, 0}, {0, 0, 0}},
        Case{"a faint edge of white is transparent",
             argb(127, 127, 127, 127),
             {0, 0, 0},
             {127, 127, 127}},
        Case{"a half-covered edge of white keeps full white",
             argb(128, 128, 128, 128),
             {255, 255, 255},
             {128, 128, 128}},
        Case{"un-premultiplying rounds to the nearest",
             argb(200, 100, 50, 1),
             {128, 64, 1},
             {100, 50, 1}},
        Case{"a bad premultiplied value stays in range",
             argb(128, 200, 0, 0),
             {255, 0, 0},
             {200, 0, 0}},
        Case{"opaque black is raised, not keyed", argb(255, 0, 0, 0), {8, 8, 8}, {0, 0, 0}},
        Case{"a dark outline on an edge is raised", argb(160, 3, 2, 4), {8, 8, 8}, {0, 0, 0}},
        Case{"dark in every channel but not black in 16 bits",
             argb(255, 7, 7, 7),
             {8, 8, 8},
             {7, 7, 7}},
        Case{"one bright channel needs no lift", argb(255, 0, 0, 200), {0, 0, 200}, {0, 0, 200}},
        Case{"green at 8 keeps the rest dark", argb(255, 2, 8, 3), {2, 8, 3}, {2, 8, 3}},
        Case{"over black a faint colour that stays visible is kept",
             argb(20, 12, 4, 2),
             {0, 0, 0},
             {12, 4, 2}}));

// These cases show red and blue below 8 and green below 4 dropping to zero, while 8 in red or
// blue, or 4 in green, survives the conversion.
TEST(PixelRuleTest, BlackInRgb565IsTheKeyAfterConversion) {
  EXPECT_TRUE(blackInRgb565({7, 3, 7}));
  EXPECT_FALSE(blackInRgb565({8, 0, 0}));
  EXPECT_FALSE(blackInRgb565({0, 4, 0}));
  EXPECT_FALSE(blackInRgb565({0, 0, 8}));
}

}  // namespace
}  // namespace vel::art
