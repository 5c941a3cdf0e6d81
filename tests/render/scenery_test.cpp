// Drawing the scenery: background, far scenery, floor, eggs, ink clouds and
// the front decorations.
#include <set>
#include <utility>

#include "render/render_fixture.h"

namespace vel::test {
namespace {

// x and y place the block on screen, w and h give its size, left and top give its origin in the
// Fischi sheet, and result is what blitClipped must return.
struct ClipCase {
  const char* what;
  int32_t x, y, w, h, left, top;
  bool result;
  const char* blit;  // nullptr: nothing reaches the display layer
};

void PrintTo(const ClipCase& c, std::ostream* os) {
  *os << c.what;
}

class ClipTest : public RenderTest, public ::testing::WithParamInterface<ClipCase> {};

// The screen is 640 by 480, and whatever is cut from a side moves the source edge by the same
// amount. With x -10 and left 128 the source starts at 138 and is drawn at 0. With y 470 a 64-row
// block keeps 10 rows.
TEST_P(ClipTest, CutsTheBlockToTheScreen) {
  const ClipCase& c = GetParam();
  EXPECT_EQ(renderer.blitClipped(c.x, c.y, Slot::Fischi, c.w, c.h, c.left, c.top), c.result);
  if (c.blit == nullptr) {
    EXPECT_TRUE(recorder.blits.empty());
  } else {
    EXPECT_EQ(calls(), std::vector<std::string>{c.blit});
  }
}

// A block that ends exactly on the left or top edge still reaches the display as a zero-width or
// zero-height rectangle and returns true. Only one more pixel out, or a start at 640 or 480,
// returns false with no blit.
INSTANTIATE_TEST_SUITE_P(
    Edges, ClipTest,
    ::testing::Values(
        ClipCase{"inside", 100, 50, 64, 64, 128, 0, true, "Fischi[128,0,192,64]@100,50"},
        ClipCase{"left edge cut", -10, 50, 64, 64, 128, 0, true, "Fischi[138,0,192,64]@0,50"},
        ClipCase{"right edge cut", 600, 50, 64, 64, 128, 0, true, "Fischi[128,0,168,64]@600,50"},
        ClipCase{"ends exactly at 640", 576, 50, 64, 64, 0, 0, true, "Fischi[0,0,64,64]@576,50"},
        ClipCase{"ends exactly at 0", -64, 50, 64, 64, 0, 0, true, "Fischi[64,0,64,64]@0,50"},
        ClipCase{"one past the left edge", -65, 50, 64, 64, 0, 0, false, nullptr},
        ClipCase{"starts at 640", 640, 50, 64, 64, 0, 0, false, nullptr},
        ClipCase{"floor row loses 3 rows", 100, 419, 64, 64, 24, 0, true,
                 "Fischi[24,0,88,61]@100,419"},
        ClipCase{"top edge cut", 100, -10, 64, 64, 0, 8, true, "Fischi[0,18,64,72]@100,0"},
        ClipCase{"ends exactly at 480", 100, 416, 64, 64, 0, 0, true, "Fischi[0,0,64,64]@100,416"},
        ClipCase{"ends exactly at 0 from above", 100, -64, 64, 64, 0, 0, true,
                 "Fischi[0,64,64,64]@100,0"},
        ClipCase{"one above the top edge", 100, -65, 64, 64, 0, 0, false, nullptr},
        ClipCase{"starts at 480", 100, 480, 64, 64, 0, 0, false, nullptr},
        ClipCase{"two edges cut", -10, 470, 64, 64, 100, 20, true, "Fischi[110,20,164,30]@0,470"},
        ClipCase{"whole screen", 0, 0, 640, 480, 0, 0, true, "Fischi[0,0,640,480]@0,0"}),
    [](const ::testing::TestParamInfo<ClipCase>& info) {
      // gtest needs a name without spaces, so each space in the description becomes an underscore.
      std::string name = info.param.what;
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

// 20 columns of 32 pixels times 15 rows is 300 tiles. Tile 3 is the source span 96..128 of Cls.
// The set proves that no place is drawn twice, and the last one is at 608,448.
TEST_F(RenderTest, BackgroundCoversTheScreenWithOneTile) {
  renderer.fillBackground(3);
  ASSERT_EQ(recorder.blits.size(), 300u);
  std::set<std::pair<int32_t, int32_t>> places;
  for (const RecordedBlit& blit : recorder.blits) {
    EXPECT_EQ(describe(blit), blitText(Slot::Cls, {96, 0, 128, 32}, blit.x, blit.y));
    EXPECT_EQ(blit.x % 32, 0);
    EXPECT_EQ(blit.y % 32, 0);
    places.insert({blit.x, blit.y});
  }
  EXPECT_EQ(places.size(), 300u);
  EXPECT_EQ(places.begin()->first, 0);
  EXPECT_EQ(places.rbegin()->first, 608);
  EXPECT_EQ(places.rbegin()->second, 448);
}

// Columns are 256 wide and drawn at column*256 - scrollX. With scrollX 256, column 0 ends exactly
// at 0 and is drawn zero-width, and column 3 at 512 keeps 128 columns. In level 7, codes 4, 1, 2
// and 3 pick Korallen2, Turm, Spitze and Vulkan.
TEST_F(RenderTest, FarSceneryPicksTheLevelsPictureAndSkipsCodesZeroAndFive) {
  w.scrollX = 256;
  const int32_t codes[kBackdropColumns] = {4, 1, 2, 3, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
  for (int i = 0; i < kBackdropColumns; ++i) w.backdropColumns[i] = codes[i];

  renderer.drawFarScenery(7);
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Korallen2[256,0,256,480]@0,0", "Turm[0,0,256,480]@0,0",
                                      "Spitze[0,0,256,480]@256,0", "Vulkan[0,0,128,480]@512,0"}));

  // Code 5 in view draws nothing in any level.
  recorder.blits.clear();
  // Only column 4 holds code 5, and scrollX 1024 puts it at screen x 0, so the empty result comes
  // from the code itself and not from the column being out of view.
  for (int i = 0; i < kBackdropColumns; ++i) w.backdropColumns[i] = i == 4 ? 5 : 0;
  w.scrollX = 1024;
  renderer.drawFarScenery(0);
  EXPECT_TRUE(recorder.blits.empty());
}

// Floor tiles and eggs move at twice scrollX. With scrollX 32, tile t lands at 64t - 64 and egg 0
// at 500 - 64 = 436. Egg 2 at 62 lands at -2, so 2 columns are cut. Egg 1 is not present and draws
// nothing. The floor row is clipped to 61 rows because 419 + 61 = 480.
TEST_F(RenderTest, FloorTilesAndLyingEggs) {
  w.level = 5;
  w.scrollX = 32;
  for (int t = 0; t < kFloorTiles; ++t) w.floorTiles[t] = t % 25;
  w.eggX[0] = 500;
  w.eggPresent[0] = 1;
  w.eggX[1] = 700;
  w.eggPresent[1] = 0;
  w.eggX[2] = 62;
  w.eggPresent[2] = 1;

  renderer.drawFloorAndEggs();
  // Tile 0 ends exactly on the left edge, tile 10 exactly on the right one.
  std::vector<std::string> expected = {"Kies4[64,0,64,61]@0,419"};
  for (int t = 1; t <= 10; ++t) {
    expected.push_back(blitText(Slot::Kies4, {t, 0, t + 64, 61}, 64 * t - 64, 419));
  }
  expected.push_back("Ei[0,0,7,7]@436,430");
  expected.push_back("Ei[2,0,7,7]@0,430");
  EXPECT_EQ(calls(), expected);
}

// Both clouds land at squidX - 2*scrollX - 64. Blue at 2300 gives 236. Red at 2000 gives -64, so
// 64 columns are cut. Only a cloud whose timer is nonzero is drawn, which is why the first call
// shows red alone.
TEST_F(RenderTest, InkCloudsBlueFirstCentredOnTheirSquids) {
  w.scrollX = 1000;
  w.blueSquidX = 2300;
  w.redSquidX = 2000;
  w.redInkTimer = 1;
  renderer.drawInkClouds();
  EXPECT_EQ(calls(), std::vector<std::string>{"Tinte[64,0,256,256]@0,222"});

  recorder.blits.clear();
  w.blueInkTimer = 500;
  renderer.drawInkClouds();
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Tinte[0,0,256,256]@236,222", "Tinte[64,0,256,256]@0,222"}));
}

// At scrollX 0, slots 0, 1 and 2 land at 0, 256 and 512, and the last is cut to 128 columns. Code
// 9 draws Nest whatever the code 4 mapping.
TEST_F(RenderTest, FrontSlotsInViewAtBothEndsOfTheLevel) {
  w.level = 3;
  for (int s = 0; s < kDecorSlots; ++s) w.decorSlots[s] = 4;  // Turm256 in level 3
  w.decorSlots[1] = 9;

  w.scrollX = 0;
  renderer.drawFrontScenery();
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Turm256[0,0,256,256]@0,224", "Nest[0,0,256,256]@256,224",
                                      "Turm256[0,0,128,256]@512,224"}));

  recorder.blits.clear();
  // The zero-width slot 58 is drawn just as in the clip cases, which is why five slots are in the
  // list and not four.
  w.scrollX = kMaxScrollX;
  renderer.drawFrontScenery();
  // Slot 58 ends exactly on the left edge; slots 62 and 63 are never in view.
  EXPECT_EQ(calls(), (std::vector<std::string>{
                         "Turm256[256,0,256,256]@0,224", "Turm256[0,0,256,256]@0,224",
                         "Turm256[0,0,256,256]@256,224", "Turm256[0,0,128,256]@512,224"}));
}

// Front slots move at four times scrollX: scrollX 10 puts slot 0 at -40 (40 columns cut), slot 1
// at 216 and slot 2 at 472, cut to 168. drawNestBack puts NestHi behind the code-9 slot before the
// front pass.
TEST_F(RenderTest, FrontSceneryTableAndBothAnemoneHalves) {
  w.scrollX = 10;
  w.decorSlots[0] = 7;
  w.decorSlots[1] = 9;
  w.decorSlots[2] = 1;

  w.level = 0;  // code 7 is a sponge, code 1 nothing
  renderer.drawNestBack();
  renderer.drawFrontScenery();
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"NestHi[0,0,256,256]@216,224", "Schwamm1[40,0,256,256]@0,224",
                                      "Nest[0,0,256,256]@216,224"}));

  recorder.blits.clear();
  w.level = 7;  // code 7 nothing, code 1 a stone
  renderer.drawFrontScenery();
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Nest[0,0,256,256]@216,224", "Stein1[0,0,168,256]@472,224"}));
}

}  // namespace
}  // namespace vel::test
