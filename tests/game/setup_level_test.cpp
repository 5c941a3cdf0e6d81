// The random generator's sequence and the level setup's draws and
// populations.
#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "game_fixture.h"

namespace vel::test {
namespace {

// Sums the flags, so the count is right only while each flag is 0 or 1.
int countActive(const uint8_t* flags, int slots) {
  int n = 0;
  for (int i = 0; i < slots; ++i) n += flags[i];
  return n;
}

TEST(Rng, FollowsTheProgramsSequenceFromStateOne) {
  Rng rng;
  // A fresh Rng gives these five values first; stateAfter replays the same sequence to count a
  // setup's draws.
  for (int32_t expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(rng.next(), expected);
}

TEST(SetupLevel, DrawsAndPopulationByLevel) {
  struct Case {
    int32_t level;
    int draws;
    int fish, sharks, crabs, octopuses;
    bool blueSquid, redSquid;
  };
  // Traced from the rows: fish are 8 plus 4 per level and crabs 2 plus the level. Sharks are the
  // level minus 1 and octopuses the level minus 2, neither going below 0. Each squid placed costs
  // one draw on top of 682: levels 1 and 2 have one squid and take 683, and levels with both take
  // 684.
  const Case cases[] = {
      {0, 682, 8, 0, 2, 0, false, false}, {1, 683, 12, 0, 3, 0, true, false},
      {2, 683, 16, 1, 4, 0, false, true}, {3, 684, 20, 2, 5, 1, true, true},
      {4, 684, 24, 3, 6, 2, true, true},  {5, 684, 28, 4, 7, 3, true, true},
      {6, 684, 32, 5, 8, 4, true, true},  {7, 684, 36, 6, 9, 5, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    TestGame t;
    WorldState& w = t.world();
    w.level = c.level;
    // Squids absent from a level keep their old place; the used flags are cleared regardless.
    w.blueSquidX = -1;
    w.redSquidX = -1;
    w.blueSquidUsed = 1;
    w.redSquidUsed = 1;
    setupLevel(t.game);

    // Comparing states checks the exact number of draws, not just the populations.
    EXPECT_EQ(t.game.rng.state(), stateAfter(c.draws));
    EXPECT_EQ(countActive(w.fishActive, kFishSlots), c.fish);
    EXPECT_EQ(countActive(w.sharkActive, kSharkSlots), c.sharks);
    EXPECT_EQ(countActive(w.crabActive, kCrabSlots), c.crabs);
    EXPECT_EQ(countActive(w.octoActive, kOctoSlots), c.octopuses);
    // The active slots are the first ones.
    EXPECT_EQ(w.fishActive[c.fish - 1], 1);
    EXPECT_EQ(w.crabActive[c.crabs - 1], 1);
    // A squid was placed when its x moved off the -1 set above.
    EXPECT_EQ(w.blueSquidX != -1, c.blueSquid);
    EXPECT_EQ(w.redSquidX != -1, c.redSquid);
    EXPECT_EQ(w.blueSquidUsed, 0);
    EXPECT_EQ(w.redSquidUsed, 0);
    // kNewLevel sounds for every level except 0.
    EXPECT_EQ(t.played(), c.level == 0 ? std::vector<int>{} : std::vector<int>{fx::kNewLevel});
  }
}

TEST(SetupLevel, ResetsThePlayerAndLaysOutTheFloorFromTheFirstDraws) {
  TestGame t;
  WorldState& w = t.world();
  w.scrollX = 3000;
  w.playerY = 410;
  w.swimDx = 4;
  w.swimDy = 6;
  w.energy = -3;
  w.eggsLeft = 0;
  w.stunTimer = 40;
  w.score = 77;
  setupLevel(t.game);

  // The camera, the player, both speeds, the energy and the egg count are reset, whatever they
  // held before.
  EXPECT_EQ(w.scrollX, 10);
  EXPECT_EQ(w.playerY, 300);
  EXPECT_EQ(w.swimDx, 0);
  EXPECT_EQ(w.swimDy, 0);
  EXPECT_EQ(w.energy, 1000);
  EXPECT_EQ(w.eggsLeft, 10);
  // A running stun and the score carry over into the new level.
  EXPECT_EQ(w.stunTimer, 40);
  EXPECT_EQ(w.score, 77);
  // 41, 18467 and 6334 modulo 25.
  EXPECT_EQ(w.floorTiles[0], 16);
  EXPECT_EQ(w.floorTiles[1], 17);
  EXPECT_EQ(w.floorTiles[2], 9);
  EXPECT_EQ(w.decorSlots[1], 9);
  // All kEggCount eggs are laid, each at an x from 700 to 7699 inclusive.
  for (int i = 0; i < kEggCount; ++i) {
    EXPECT_EQ(w.eggPresent[i], 1);
    EXPECT_GE(w.eggX[i], 700);
    EXPECT_LE(w.eggX[i], 7699);
  }
}

TEST(SetupLevel, NinthLevelStartsTheVictoryInALastLevelLayout) {
  TestGame t;
  WorldState& w = t.world();
  w.level = 8;
  // Level 8 is turned back to 7 with the victory started; its draws and populations match the
  // level 7 row above.
  setupLevel(t.game);

  EXPECT_EQ(t.played(), (std::vector<int>{fx::kNewLevel, fx::kVictory}));
  EXPECT_EQ(w.level, 7);
  EXPECT_EQ(w.victoryTimer, 500);
  EXPECT_EQ(t.game.rng.state(), stateAfter(684));
  EXPECT_EQ(countActive(w.fishActive, kFishSlots), 36);
  EXPECT_EQ(countActive(w.sharkActive, kSharkSlots), 6);
  EXPECT_EQ(countActive(w.crabActive, kCrabSlots), 9);
  EXPECT_EQ(countActive(w.octoActive, kOctoSlots), 5);
}

}  // namespace
}  // namespace vel::test
