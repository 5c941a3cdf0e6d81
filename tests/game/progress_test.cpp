// Eggs picked up and delivered, the next level, the victory and the end of
// a game.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "game_fixture.h"

namespace vel::test {
namespace {

// With scrollX 10 an egg is in reach strictly between x 276 and 340; the nest
// strictly left of scrollX 50.
TEST(Eggs, PickupAndDeliveryBounds) {
  struct Case {
    const char* what;
    bool carrying;
    int32_t scrollX, playerY, eggX;
    bool pickedUp, delivered;
  };
  // Each case runs updateEggs once with egg slot 0 present and 5 eggs left. The bounds are strict:
  // y 401 picks up where 400 does not, and a delivery needs y 351 or more and scrollX 49 or less.
  const Case cases[] = {
      {"egg at the window's left bound", false, 10, 401, 276, false, false},
      {"egg just inside on the left", false, 10, 401, 277, true, false},
      {"egg just inside on the right", false, 10, 401, 339, true, false},
      {"egg at the window's right bound", false, 10, 401, 340, false, false},
      {"player at 400 is not low enough", false, 10, 400, 300, false, false},
      {"delivery at 351 and 49", true, 49, 351, 0, false, true},
      {"delivery needs the player below 350", true, 49, 350, 0, false, false},
      {"delivery needs scrollX below 50", true, 50, 351, 0, false, false},
      {"a carried egg blocks any pickup", true, 100, 410, 500, false, false},
      {"no pickup right after a delivery", true, 40, 410, 380, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame t;
    WorldState& w = t.world();
    w.carryingEgg = c.carrying ? 1 : 0;
    w.scrollX = c.scrollX;
    w.playerY = c.playerY;
    w.eggX[0] = c.eggX;
    w.eggPresent[0] = 1;
    w.eggsLeft = 5;
    w.eggsSaved = 2;
    w.score = 100;
    updateEggs(t.game);

    std::vector<int> sounds;
    // Expected sounds: kEgg for a pickup, kDrop for a delivery.
    if (c.pickedUp) sounds.push_back(fx::kEgg);
    if (c.delivered) sounds.push_back(fx::kDrop);
    EXPECT_EQ(t.played(), sounds);
    EXPECT_EQ(w.eggPresent[0], c.pickedUp ? 0 : 1);
    // A pickup removes the egg and counts eggsLeft down from 5 to 4.
    EXPECT_EQ(w.eggsLeft, c.pickedUp ? 4 : 5);
    // The egg is still carried afterwards when one was held and not delivered, or when one was
    // just picked up.
    EXPECT_EQ(w.carryingEgg, (c.carrying && !c.delivered) || c.pickedUp ? 1 : 0);
    // A delivery adds 10 to the score and one to eggsSaved. The level stays 0 because eggs are
    // still left.
    EXPECT_EQ(w.score, c.delivered ? 110 : 100);
    EXPECT_EQ(w.eggsSaved, c.delivered ? 3 : 2);
    EXPECT_EQ(w.level, 0);
  }
}

// Eggs 2 and 5 are both in reach, but one call takes only the lower slot and counts eggsLeft down
// by one.
TEST(Eggs, OfTwoEggsInReachTheLowerIndexIsTaken) {
  TestGame t;
  WorldState& w = t.world();
  w.scrollX = 10;
  w.playerY = 410;
  w.eggsLeft = 10;
  for (int i : {2, 5}) {
    w.eggX[i] = 300;
    w.eggPresent[i] = 1;
  }
  updateEggs(t.game);
  EXPECT_EQ(w.eggPresent[2], 0);
  EXPECT_EQ(w.eggPresent[5], 1);
  EXPECT_EQ(w.eggsLeft, 9);
  EXPECT_EQ(t.played(), std::vector<int>{fx::kEgg});
}

// With no eggs left, the delivery at scrollX 20 and y 400 adds 10 to a score of 0 and then starts
// level 5. Level 5 resets eggsLeft to 10 and the level text to 5000, and kDrop plays before
// kNewLevel.
TEST(Eggs, DeliveringAfterTheLastPickupStartsTheNextLevel) {
  TestGame t;
  WorldState& w = t.world();
  w.level = 4;
  w.carryingEgg = 1;
  w.eggsLeft = 0;
  w.scrollX = 20;
  w.playerY = 400;
  updateEggs(t.game);
  EXPECT_EQ(w.level, 5);
  EXPECT_EQ(w.introTimer, 5000);
  EXPECT_EQ(w.eggsLeft, 10);
  EXPECT_EQ(w.score, 10);
  EXPECT_EQ(t.played(), (std::vector<int>{fx::kDrop, fx::kNewLevel}));
}

TEST(Progress, AdvanceFromTheLastLevelStartsTheVictory) {
  TestGame t;
  WorldState& w = t.world();
  w.level = 7;
  w.eggsLeft = 0;
  w.highestLevel = 2;
  // From level 7 the advance keeps the level at 7, as setupLevel does for level 8, and starts a
  // 500-frame victory.
  checkLevelAdvance(t.game);
  EXPECT_EQ(w.level, 7);
  EXPECT_EQ(w.victoryTimer, 500);
  EXPECT_EQ(w.introTimer, 5000);
  EXPECT_EQ(t.played(), (std::vector<int>{fx::kNewLevel, fx::kVictory}));

  // The countdown cycles the background with the animation and ends the game at 0.
  w.victoryTimer = 2;
  w.animCounter = 17;
  // Each countdown call takes one off the timer; at 1 the game is still running.
  runVictoryCountdown(t.game);
  EXPECT_EQ(w.victoryTimer, 1);
  EXPECT_EQ(w.onTitleScreen, 0);
  // The call that reaches 0 fills the background again and sends the game to the title screen with
  // the name entry open. It also records level 7 as the highest, above the 2 set before.
  runVictoryCountdown(t.game);
  EXPECT_EQ(t.painter.backgrounds, (std::vector<int32_t>{2, 2}));
  EXPECT_EQ(w.victoryTimer, 0);
  EXPECT_EQ(w.onTitleScreen, 1);
  EXPECT_EQ(w.enteringName, 1);
  EXPECT_EQ(w.highestLevel, 7);
}

TEST(Progress, GameOverOnlyBelowZeroAndHighestLevelCanShrink) {
  TestGame t;
  WorldState& w = t.world();
  w.level = 1;
  w.highestLevel = 6;
  w.energy = 0;
  // Energy 0 is not game over; only -1 is. That call sets highestLevel to the current level 1,
  // below the 6 it held.
  testGameOver(t.game);
  EXPECT_EQ(w.onTitleScreen, 0);
  w.energy = -1;
  testGameOver(t.game);
  EXPECT_EQ(w.onTitleScreen, 1);
  EXPECT_EQ(w.enteringName, 1);
  EXPECT_EQ(w.highestLevel, 1);
}

}  // namespace
}  // namespace vel::test
