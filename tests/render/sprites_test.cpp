// Drawing the squids and creatures in their order and frames.
#include "render/render_fixture.h"

namespace vel::test {
namespace {

// The stun, position, ink, egg and direction fields are copied into the world before drawing.
// frameX is the expected source x of the player's 64-pixel cell.
struct PlayerCase {
  const char* what;
  int32_t stunTimer;
  uint8_t stunned;
  int32_t playerY;
  int32_t redInkTimer;
  uint8_t carryingEgg;
  int32_t swimDx;
  uint8_t facingRight;
  int32_t frameX;  // with animCounter 17, the animated rows show their third frame
};

void PrintTo(const PlayerCase& c, std::ostream* os) {
  *os << c.what;
}

class PlayerFrameTest : public RenderTest, public ::testing::WithParamInterface<PlayerCase> {};

// The player is always the first blit of drawCreatures, drawn at x 288 and at playerY.
TEST_P(PlayerFrameTest, FirstMatchingRowWins) {
  const PlayerCase& c = GetParam();
  w.animCounter = 17;
  w.stunTimer = c.stunTimer;
  w.stunned = c.stunned;
  w.playerY = c.playerY;
  w.redInkTimer = c.redInkTimer;
  w.carryingEgg = c.carryingEgg;
  w.swimDx = c.swimDx;
  w.facingRight = c.facingRight;
  renderer.drawCreatures();
  ASSERT_FALSE(recorder.blits.empty());
  EXPECT_EQ(describe(recorder.blits[0]),
            blitText(Slot::Fischi, {c.frameX, 0, c.frameX + 64, 64}, 288, c.playerY))
      << c.what;
}

// Rows by priority: with a stun running, y 406 or more picks the unanimated row at 2048, and
// otherwise the stun row at 1024. The stunned flag without stunTimer changes nothing. Then come
// red ink (1792 right, 1536 left), the egg (768 or 512), hovering at swimDx 0 (1280 either way)
// and swimming (256 or 0).
INSTANTIATE_TEST_SUITE_P(
    Rows, PlayerFrameTest,
    ::testing::Values(
        PlayerCase{"lying on the floor, whatever else", 5, 1, 406, 9, 1, 2, 1, 2048},
        PlayerCase{"stunned at 405 still sinks", 5, 1, 405, 9, 1, 2, 1, 1024 + 128},
        PlayerCase{"stun wins over red ink", 1, 0, 300, 9, 0, 0, 0, 1024 + 128},
        PlayerCase{"stunned flag alone counts for nothing", 0, 1, 410, 0, 0, 2, 1, 256 + 128},
        PlayerCase{"red ink right, over egg and hover", 0, 0, 300, 9, 1, 0, 1, 1792 + 128},
        PlayerCase{"red ink left", 0, 0, 300, 1, 0, -2, 0, 1536 + 128},
        PlayerCase{"egg right, over hover", 0, 0, 300, 0, 1, 0, 1, 768 + 128},
        PlayerCase{"egg left", 0, 0, 300, 0, 1, -2, 0, 512 + 128},
        PlayerCase{"hovering facing right", 0, 0, 300, 0, 0, 0, 1, 1280 + 128},
        PlayerCase{"hovering facing left", 0, 0, 300, 0, 0, 0, 0, 1280 + 128},
        PlayerCase{"swimming right", 0, 0, 300, 0, 0, 2, 1, 256 + 128},
        PlayerCase{"swimming left", 0, 0, 300, 0, 0, -2, 0, 0 + 128}));

struct SquidCase {
  int32_t squidX;  // the player's sprite begins at world x 2288
  uint8_t used;
  int32_t frameX;
};

void PrintTo(const SquidCase& c, std::ostream* os) {
  *os << "squid x " << c.squidX << (c.used != 0 ? ", used" : "");
}

class SquidPoseTest : public RenderTest, public ::testing::WithParamInterface<SquidCase> {};

// In level 2 only the red squid draws, and it is blit 1 after the player. It lands at squidX -
// 2000 and y 350, with 128-pixel frames.
TEST_P(SquidPoseTest, PoseFollowsThePlayer) {
  const SquidCase& c = GetParam();
  w.level = 2;  // the red squid alone
  w.scrollX = 1000;
  w.swimDx = 2;
  w.redSquidX = c.squidX;
  w.redSquidUsed = c.used;
  renderer.drawCreatures();
  ASSERT_EQ(recorder.blits.size(), 2u);
  EXPECT_EQ(describe(recorder.blits[1]),
            blitText(Slot::Tintenfisch2, {c.frameX, 0, c.frameX + 128, 128}, c.squidX - 2000, 350));
}

// With d = squidX - 2288: a d strictly between -100 and 100 gives frame 128, d = 100 or -100 gives
// 0, d = 101 or more gives 0, and d = -101 or less gives 256. A used squid gives 384 at any
// distance.
INSTANTIATE_TEST_SUITE_P(Poses, SquidPoseTest,
                         ::testing::Values(SquidCase{2388, 0, 0},    // player exactly X - 100
                                           SquidCase{2387, 0, 128},  // X - 99
                                           SquidCase{2189, 0, 128},  // X + 99
                                           SquidCase{2188, 0, 0},    // exactly X + 100
                                           SquidCase{2187, 0, 256},  // X + 101
                                           SquidCase{2000, 0, 256},  // far to the right
                                           SquidCase{2500, 0, 0},    // far to the left
                                           SquidCase{2288, 1, 384},  // used
                                           SquidCase{2100, 1, 384}));

// Levels 0 to 3 show no squid, blue only, red only and both. Blit 0 is the player, so collecting
// starts at index 1.
TEST_F(RenderTest, SquidsOnlyInTheirLevels) {
  w.scrollX = 1000;
  w.blueSquidX = 2100;
  w.redSquidX = 2400;
  const std::vector<Slot> expected[4] = {
      {}, {Slot::Tintenfisch}, {Slot::Tintenfisch2}, {Slot::Tintenfisch, Slot::Tintenfisch2}};
  for (int32_t level = 0; level < 4; ++level) {
    recorder.blits.clear();
    w.level = level;
    renderer.drawCreatures();
    std::vector<Slot> squids;
    for (size_t i = 1; i < recorder.blits.size(); ++i) squids.push_back(recorder.blits[i].slot);
    EXPECT_EQ(squids, expected[level]) << "level " << level;
  }
}

// Calls go player, fish by slot index, sharks, crabs, then octopuses, each at x - 2*scrollX. Frame
// 3 adds 192 to 64-wide rows and 384 to 128-wide ones. A right-facing fish adds 256 and a
// right-facing shark adds 512. The crab is drawn at y 400.
TEST_F(RenderTest, CreaturesInOrderWithTheirFrames) {
  w.level = 4;
  w.scrollX = 100;
  w.playerY = 200;
  w.swimDx = -2;
  w.animCounter = 31;  // frame 3 everywhere
  w.blueSquidX = 9000;
  w.redSquidX = 9000;
  w.blueSquidUsed = 1;
  // Fish 0 is inactive although it holds values; slot order, not x, decides.
  w.fishX[0] = 400;
  w.fishKind[0] = 0;
  w.fishActive[0] = 0;
  w.fishX[1] = 600;
  w.fishY[1] = 100;
  w.fishDx[1] = 2;
  w.fishKind[1] = 2;
  w.fishActive[1] = 1;
  w.fishX[5] = 300;
  w.fishY[5] = 40;
  w.fishDx[5] = 0;
  w.fishKind[5] = 0;
  w.fishActive[5] = 1;
  w.fishX[63] = 190;
  w.fishY[63] = 10;
  w.fishDx[63] = -4;
  w.fishKind[63] = 1;
  w.fishActive[63] = 1;
  w.sharkX[0] = 700;
  w.sharkY[0] = 300;
  w.sharkDx[0] = 0;
  w.sharkActive[0] = 1;
  w.sharkX[15] = 500;
  w.sharkY[15] = 250;
  w.sharkDx[15] = 4;
  w.sharkActive[15] = 1;
  w.crabX[3] = 700;
  w.crabDx[3] = 4;
  w.crabActive[3] = 1;
  w.octoX[7] = 700;
  w.octoY[7] = 60;
  w.octoDx[7] = 2;
  w.octoActive[7] = 1;

  renderer.drawCreatures();
  EXPECT_EQ(calls(),
            (std::vector<std::string>{"Fischi[192,0,256,64]@288,200",
                                      "GelbFisch[448,0,512,64]@400,100",  // level 4 kind 2, right
                                      "Rotfisch[192,0,256,64]@100,40",    // kind 0, dx 0 looks left
                                      "Schildkroete[202,0,256,64]@0,10",  // kind 1, cut on the left
                                      "Hai[384,0,512,64]@500,300",        // dx 0 looks left
                                      "Hai[896,0,1024,64]@300,250",       // right
                                      "Krebs[384,0,512,64]@500,400",      // one row for both ways
                                      "Krake[384,0,512,128]@500,60"}));  // squids far off: no calls
}

}  // namespace
}  // namespace vel::test
