// The frame's own rules: the level text, clamping, the stun and its drift,
// the animation counter, and title frames that change nothing.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "game_fixture.h"

namespace vel::test {
namespace {

// Each case sets the camera, the horizontal speed and the level-text timer, then runs one frame.
// At scrollX 100 the timer only counts down by one, even when swimDx 2 moves the camera to 102 in
// that frame, so the cut reads the camera as it stood before the move. At 101 a timer of 5 counts
// down and is set to 2, while a timer of 4 counts down to 3 and stays there.
TEST(Frame, LevelTextEndsEarlyOnlyBeyondScroll100) {
  struct Case {
    const char* what;
    int32_t scrollX, swimDx, introBefore, introAfter;
  };
  const Case cases[] = {
      {"at 100 the text runs on", 100, 0, 5000, 4999},
      {"the cut looks at last frame's camera", 100, 2, 5000, 4999},
      {"beyond 100 it is cut to 2", 101, 0, 5000, 2},
      {"3 is not cut", 101, 0, 4, 3},
      {"4 is", 101, 0, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame t;
    WorldState& w = t.world();
    w.scrollX = c.scrollX;
    w.swimDx = c.swimDx;
    w.introTimer = c.introBefore;
    stepGame(t.game);
    EXPECT_EQ(w.introTimer, c.introAfter);
  }
}

// The first frame takes the timer from 3 to 2 and leaves eggsSaved alone; only the second frame,
// which brings the timer to 1, zeroes it.
TEST(Frame, EggsSavedIsClearedAsTheLevelTextReachesOne) {
  TestGame t;
  WorldState& w = t.world();
  w.introTimer = 3;
  w.eggsSaved = 10;
  stepGame(t.game);
  EXPECT_EQ(w.eggsSaved, 10);
  stepGame(t.game);
  EXPECT_EQ(w.introTimer, 1);
  EXPECT_EQ(w.eggsSaved, 0);
}

TEST(Frame, CameraAndPlayerAreClampedWithoutStoppingTheSpeed) {
  struct Case {
    int32_t scrollX, swimDx, playerY, swimDy;
    int32_t scrollAfter, swimDxAfter, yAfter, swimDyAfter;
  };
  // Traced: 3775 + 2 is held at 3776 and 1 - 2 is held at 0, with swimDx kept both times. Likewise
  // playerY 1 - 2 is held at 0 with swimDy kept. 408 + 2 lands on 410 and keeps its speed, but a
  // player already at 410 stays there and has the vertical speed zeroed.
  const Case cases[] = {
      {3775, 2, 200, 0, 3776, 2, 200, 0}, {1, -2, 200, 0, 0, -2, 200, 0},
      {500, 0, 1, -2, 500, 0, 0, -2},     {500, 0, 408, 2, 500, 0, 410, 2},
      {500, 0, 410, 2, 500, 0, 410, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scrollX << " " << c.playerY);
    TestGame t;
    WorldState& w = t.world();
    w.scrollX = c.scrollX;
    w.swimDx = c.swimDx;
    w.playerY = c.playerY;
    w.swimDy = c.swimDy;
    stepGame(t.game);
    EXPECT_EQ(w.scrollX, c.scrollAfter);
    EXPECT_EQ(w.swimDx, c.swimDxAfter);
    EXPECT_EQ(w.playerY, c.yAfter);
    EXPECT_EQ(w.swimDy, c.swimDyAfter);
    // Clamping alone plays no sound, unlike the stunned landing in the next test.
    EXPECT_TRUE(t.played().empty());
  }
}

TEST(Frame, PlayerHitAt400DriftsOnceAndBumpsTheFloorTwice) {
  TestGame t;
  WorldState& w = t.world();
  w.scrollX = 500;
  w.playerY = 400;
  // The argument becomes the drift, as the -4 test below shows through swimDx, and the stun lasts
  // 90 frames.
  stunPlayer(t.game, 4);
  EXPECT_EQ(w.stunned, 1);
  EXPECT_EQ(w.stunTimer, 90);

  // The first frame sinks 400 to 406, which is past 140. So the drift of 4 is applied once and
  // swimDx is cleared in that same frame, and a floor bump already plays.
  stepGame(t.game);
  EXPECT_EQ(w.scrollX, 504);
  EXPECT_EQ(w.swimDx, 0);
  EXPECT_EQ(w.playerY, 406);
  EXPECT_EQ(t.played(), std::vector<int>{fx::kFloorBump});

  stepGame(t.game);
  EXPECT_EQ(w.playerY, 410);
  EXPECT_EQ(w.swimDy, 0);
  EXPECT_EQ(t.played(), (std::vector<int>{fx::kFloorBump, fx::kFloorBump}));

  // With the drift and the vertical speed both gone, a further frame moves nothing and plays
  // nothing.
  stepGame(t.game);
  EXPECT_EQ(w.scrollX, 504);
  EXPECT_EQ(t.played().size(), 2u);
}

TEST(Frame, StunnedDriftStopsInTheFrameThatSinksPast140) {
  TestGame t;
  WorldState& w = t.world();
  w.scrollX = 500;
  w.playerY = 100;
  stunPlayer(t.game, -4);
  // Six frames sink the player 6 each, from 100 to 136, and drift 4 each, from 500 to 476.
  for (int frame = 0; frame < 6; ++frame) stepGame(t.game);
  EXPECT_EQ(w.playerY, 136);
  EXPECT_EQ(w.scrollX, 476);
  EXPECT_EQ(w.swimDx, -4);
  // The seventh frame reaches 142, beyond 140: it still drifts, to 472, and then drops the drift.
  stepGame(t.game);
  EXPECT_EQ(w.playerY, 142);
  EXPECT_EQ(w.scrollX, 472);
  EXPECT_EQ(w.swimDx, 0);
}

TEST(Frame, StunIsLiftedOneFrameAfterItsTimerRunsOut) {
  TestGame t;
  WorldState& w = t.world();
  w.stunned = 1;
  w.stunTimer = 1;
  // The frame that brings the timer to 0 keeps the stun; it is released only by the next frame.
  stepGame(t.game);
  EXPECT_EQ(w.stunTimer, 0);
  EXPECT_EQ(w.stunned, 1);
  stepGame(t.game);
  EXPECT_EQ(w.stunned, 0);
}

TEST(Frame, AnimCounterWrapsAfter31) {
  TestGame t;
  WorldState& w = t.world();
  w.animCounter = 30;
  const int32_t expected[] = {31, 0, 1};
  for (int32_t value : expected) {
    stepGame(t.game);
    EXPECT_EQ(w.animCounter, value);
  }
}

TEST(Frame, TitleScreenFramesChangeNothingAndDrawNothingRandom) {
  TestGame t;
  WorldState& w = t.world();
  // setupLevel runs first so the generator's state is taken after its draws. The five title frames
  // that follow must draw no numbers at all.
  setupLevel(t.game);
  const uint32_t state = t.game.rng.state();
  w.onTitleScreen = 1;
  w.stunTimer = 50;
  w.blueInkTimer = 30;
  for (int i = 0; i < 5; ++i) runFrame(t.game);
  EXPECT_EQ(t.game.rng.state(), state);
  EXPECT_EQ(w.stunTimer, 50);
  EXPECT_EQ(w.blueInkTimer, 30);
  EXPECT_EQ(w.animCounter, 0);
  EXPECT_EQ(t.painter.titleScreens, 5);
  EXPECT_TRUE(t.painter.backgrounds.empty());
}

}  // namespace
}  // namespace vel::test
