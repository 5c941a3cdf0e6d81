// The creatures' rules: reflection, fish, sharks, octopuses, crabs and
// squids, their contact windows, steering order, ink and stun.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/motion.h"
#include "game_fixture.h"

namespace vel::test {
namespace {

// Covers the four creature arrays that share one layout; squids have their own tests below.
enum class Kind { Fish, Shark, Octopus, Crab };

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::Fish:
      return "fish";
    case Kind::Shark:
      return "shark";
    case Kind::Octopus:
      return "octopus";
    case Kind::Crab:
      return "crab";
  }
  return "?";
}

// One slot of a creature array; crabs have no y.
struct Slot {
  // These point into the WorldState arrays, so writes through a Slot change the world that the
  // update functions read.
  int32_t* x;
  int32_t* y;
  int32_t* dx;
  int32_t* dy;
  uint8_t* active;
};

// Does not check the index; callers pass a valid slot.
Slot slotOf(WorldState& w, Kind kind, int i) {
  switch (kind) {
    case Kind::Fish:
      return {&w.fishX[i], &w.fishY[i], &w.fishDx[i], &w.fishDy[i], &w.fishActive[i]};
    case Kind::Shark:
      return {&w.sharkX[i], &w.sharkY[i], &w.sharkDx[i], &w.sharkDy[i], &w.sharkActive[i]};
    case Kind::Octopus:
      return {&w.octoX[i], &w.octoY[i], &w.octoDx[i], &w.octoDy[i], &w.octoActive[i]};
    case Kind::Crab:
      return {&w.crabX[i], nullptr, &w.crabDx[i], nullptr, &w.crabActive[i]};
  }
  return {};
}

// Always fills slot 0 and leaves every other slot as the world already had it. For crabs, y and dy
// are ignored.
void place(WorldState& w, Kind kind, int32_t x, int32_t y, int32_t dx, int32_t dy = 0) {
  const Slot s = slotOf(w, kind, 0);
  *s.active = 1;
  *s.x = x;
  *s.dx = dx;
  if (s.y != nullptr) {
    *s.y = y;
    *s.dy = dy;
  }
}

// Runs one frame of that kind's update only, not a whole game step.
void update(Game& game, Kind kind) {
  switch (kind) {
    case Kind::Fish:
      return updateFish(game);
    case Kind::Shark:
      return updateSharks(game);
    case Kind::Octopus:
      return updateOctopuses(game);
    case Kind::Crab:
      return updateCrabs(game);
  }
}

// The player at scrollX 1000, so its sprite begins at world x kP, and y 200.
// The level text holds the creatures still; from the program's first state the
// generator steers none of them in the first frame.
constexpr int32_t kLeft = 2000;  // 2 x scrollX
// With kLeft 2000, this puts the player's sprite at world x 2288.
constexpr int32_t kP = kLeft + 288;

// Stops the creatures from moving during the frame, sets energy to 1000 so losses can be read off,
// and gives a nonzero egg count; the tests that want a level advance set it to 0.
void standStill(WorldState& w) {
  w.scrollX = 1000;
  w.playerY = 200;
  w.introTimer = 1;
  w.energy = 1000;
  w.eggsLeft = 10;
}

// Where each kind touches a player at the same y.
int32_t touchingX(Kind kind) {
  // Inside every contact window: the octopus window runs from kP - 119 to kP - 1, and the others'
  // windows span kP - 29 to kP + 29.
  return kind == Kind::Octopus ? kP - 50 : kP - 8;
}

// Outside the inclusive range the speed flips and the value moves by twice the new speed: 499 at
// speed -4 becomes 499 + 8 = 507, while 500 stays where it is.
TEST(Reflect, TurnsBackOnlyOutsideTheRange) {
  struct Case {
    int32_t v, d, lo, hi, vAfter, dAfter;
  };
  const Case cases[] = {
      {498, -4, 500, 8192, 506, 4},  {499, -4, 500, 8192, 507, 4},   {500, -4, 500, 8192, 500, -4},
      {8192, 4, 500, 8192, 8192, 4}, {8193, 4, 500, 8192, 8185, -4}, {-2, -2, 0, 420, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " at speed " << c.d);
    int32_t v = c.v;
    int32_t d = c.d;
    reflect(v, d, c.lo, c.hi);
    EXPECT_EQ(v, c.vAfter);
    EXPECT_EQ(d, c.dAfter);
  }
}

TEST(Fish, MovesAndIsReflectedEvenWhileTheLevelTextStopsIt) {
  struct Case {
    const char* what;
    int32_t introTimer, x, dx, y, dy;
    int32_t xAfter, dxAfter, yAfter, dyAfter;
  };
  const Case cases[] = {
      {"moved to 498, then reflected", 0, 502, -4, 100, 2, 506, 4, 102, 2},
      {"held still but reflected", 1, 499, -4, 100, 2, 507, 4, 100, 2},
      {"held still", 1, 502, -4, 100, 2, 502, -4, 100, 2},
      {"reflected off the top", 0, 1000, 0, 1, -2, 1000, 0, 3, 2},
      {"a sinking fish is not reflected", 0, 1000, 2, 410, 6, 1002, 2, 416, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestGame t;
    WorldState& w = t.world();
    // A nonzero intro timer holds the fish in place, but the reflection still applies, as the
    // second case shows.
    w.introTimer = c.introTimer;
    w.playerY = 200;
    place(w, Kind::Fish, c.x, c.y, c.dx, c.dy);
    updateFish(t.game);
    EXPECT_EQ(w.fishX[0], c.xAfter);
    EXPECT_EQ(w.fishDx[0], c.dxAfter);
    EXPECT_EQ(w.fishY[0], c.yAfter);
    EXPECT_EQ(w.fishDy[0], c.dyAfter);
    // Every case takes exactly two draws, whether the fish is held or not, so the generator stays
    // in step.
    EXPECT_EQ(t.game.rng.state(), stateAfter(2));
  }
}

// 418 + 6 would be 424, so the fish is clamped at 420 and stops sinking while x still moves. It
// scores 15 only while playerY is below 300.
TEST(Fish, StunnedFishLandsAt420AndScoresOnlyUnderAHighPlayer) {
  for (int32_t playerY : {299, 300}) {
    SCOPED_TRACE(playerY);
    TestGame t;
    WorldState& w = t.world();
    w.playerY = playerY;
    place(w, Kind::Fish, 1000, 418, 2, 6);
    updateFish(t.game);
    EXPECT_EQ(w.fishY[0], 420);
    EXPECT_EQ(w.fishDy[0], 0);
    EXPECT_EQ(w.fishX[0], 1002);
    EXPECT_EQ(w.score, playerY < 300 ? 15 : 0);
  }
}

// Under red ink, a fish touching the player is made to sink (dy 6) instead of stunning the player.
// It sounds only if it was not already sinking, and the carried egg and the level both stay.
TEST(Fish, UnderRedInkTheFishIsStunnedInstead) {
  struct Case {
    int32_t dy;
    bool pock;
  };
  for (const Case& c : {Case{6, false}, Case{0, true}, Case{-2, true}}) {
    SCOPED_TRACE(c.dy);
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    w.redInkTimer = 10;
    w.eggsLeft = 0;
    w.carryingEgg = 1;
    place(w, Kind::Fish, touchingX(Kind::Fish), 200, 2, c.dy);
    updateFish(t.game);
    EXPECT_EQ(w.fishDy[0], 6);
    EXPECT_EQ(t.played(), c.pock ? std::vector<int>{fx::kPock} : std::vector<int>{});
    EXPECT_EQ(w.stunTimer, 0);
    EXPECT_EQ(w.carryingEgg, 1);
    EXPECT_EQ(w.level, 0);
  }
}

// Each window is exclusive at both ends. Fish and crabs reach 29 either side of kP, sharks 59, and
// octopuses from kP - 119 to kP - 1. In y, fish and sharks reach within 19 of the player,
// octopuses from 79 above to 9 below, and crabs only a player below 400.
TEST(Creatures, ContactWindows) {
  struct Case {
    Kind kind;
    int32_t x, y, playerY;
    bool touches;
  };
  // x relative to twice scrollX; the player's sprite begins at kLeft + 288.
  const Case cases[] = {
      {Kind::Fish, kLeft + 258, 200, 200, false},    {Kind::Fish, kLeft + 259, 200, 200, true},
      {Kind::Fish, kLeft + 317, 200, 200, true},     {Kind::Fish, kLeft + 318, 200, 200, false},
      {Kind::Fish, kLeft + 280, 180, 200, false},    {Kind::Fish, kLeft + 280, 181, 200, true},
      {Kind::Fish, kLeft + 280, 219, 200, true},     {Kind::Fish, kLeft + 280, 220, 200, false},
      {Kind::Shark, kLeft + 228, 200, 200, false},   {Kind::Shark, kLeft + 229, 200, 200, true},
      {Kind::Shark, kLeft + 347, 200, 200, true},    {Kind::Shark, kLeft + 348, 200, 200, false},
      {Kind::Shark, kLeft + 280, 180, 200, false},   {Kind::Shark, kLeft + 280, 181, 200, true},
      {Kind::Shark, kLeft + 280, 219, 200, true},    {Kind::Shark, kLeft + 280, 220, 200, false},
      {Kind::Octopus, kLeft + 168, 200, 200, false}, {Kind::Octopus, kLeft + 169, 200, 200, true},
      {Kind::Octopus, kLeft + 287, 200, 200, true},  {Kind::Octopus, kLeft + 288, 200, 200, false},
      {Kind::Octopus, kLeft + 230, 120, 200, false}, {Kind::Octopus, kLeft + 230, 121, 200, true},
      {Kind::Octopus, kLeft + 230, 209, 200, true},  {Kind::Octopus, kLeft + 230, 210, 200, false},
      {Kind::Crab, kLeft + 258, 0, 410, false},      {Kind::Crab, kLeft + 259, 0, 410, true},
      {Kind::Crab, kLeft + 317, 0, 410, true},       {Kind::Crab, kLeft + 318, 0, 410, false},
      {Kind::Crab, kLeft + 280, 0, 400, false},      {Kind::Crab, kLeft + 280, 0, 401, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << nameOf(c.kind) << " x " << c.x << " y " << c.y << " player y " << c.playerY);
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    w.playerY = c.playerY;
    // standStill holds the positions, so contact is tested at exactly the placed x.
    place(w, c.kind, c.x, c.y, 2);
    update(t.game, c.kind);
    // A hit by a fish, shark or octopus shows as a stun; a crab bite shows as its bite cooldown.
    const bool touched = w.stunTimer != 0 || w.crabBiteCooldown != 0;
    EXPECT_EQ(touched, c.touches);
    EXPECT_EQ(t.played().empty(), !c.touches);
  }
}

// Every hit sets the stun to 90 frames and swims the player at the creature's dx with dy 6. Sharks
// and octopuses take 1 energy and fish take none. A sound plays only when the stun was 0 and
// playerY is below 400.
TEST(Creatures, HitStunsWithTheCreaturesSpeedAndSoundsOnlyAtAFreshStunHighUp) {
  struct Case {
    Kind kind;
    int32_t stunTimer, playerY;
    std::vector<int> sounds;
    int32_t energyLost;
  };
  const Case cases[] = {
      {Kind::Fish, 0, 399, {fx::kBock}, 0},
      {Kind::Fish, 0, 400, {}, 0},
      {Kind::Fish, 5, 200, {}, 0},
      {Kind::Shark, 0, 399, {fx::kSharkBite}, 1},
      {Kind::Shark, 0, 400, {}, 1},
      {Kind::Shark, 5, 200, {}, 1},
      {Kind::Octopus, 0, 399, {fx::kSharkBite}, 1},
      {Kind::Octopus, 0, 400, {}, 1},
      {Kind::Octopus, 5, 200, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << nameOf(c.kind) << " stun " << c.stunTimer << " y " << c.playerY);
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    w.playerY = c.playerY;
    w.stunTimer = c.stunTimer;
    place(w, c.kind, touchingX(c.kind), c.playerY, -4);
    update(t.game, c.kind);
    EXPECT_EQ(t.played(), c.sounds);
    EXPECT_EQ(w.stunned, 1);
    EXPECT_EQ(w.stunTimer, 90);
    EXPECT_EQ(w.swimDx, -4);
    EXPECT_EQ(w.swimDy, 6);
    EXPECT_EQ(w.energy, 1000 - c.energyLost);
  }
}

TEST(Creatures, HitWithTheLastEggCarriedLosesItAndStartsTheNextLevel) {
  struct Case {
    Kind kind;
    std::vector<int> firstSounds;
  };
  // The player lies low, so only the crab's bite sounds before the new level.
  const Case cases[] = {
      {Kind::Fish, {fx::kNewLevel}},
      {Kind::Shark, {fx::kNewLevel}},
      {Kind::Octopus, {fx::kNewLevel}},
      {Kind::Crab, {fx::kCrab, fx::kNewLevel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.kind));
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    // At 401 the player is inside a crab's reach and too low for the other kinds to sound a hit.
    w.playerY = 401;
    w.level = 2;
    w.eggsLeft = 0;
    w.carryingEgg = 1;
    place(w, c.kind, touchingX(c.kind), 401, 2);
    update(t.game, c.kind);
    EXPECT_EQ(w.carryingEgg, 0);
    EXPECT_EQ(w.eggLostTimer, 60);
    EXPECT_EQ(w.level, 3);
    EXPECT_EQ(w.introTimer, 5000);
    EXPECT_EQ(w.eggsLeft, 10);
    // Only the leading sounds are compared; setting up the new level may add more after them.
    ASSERT_GE(t.played().size(), c.firstSounds.size());
    EXPECT_EQ(std::vector<int>(t.played().begin(), t.played().begin() + c.firstSounds.size()),
              c.firstSounds);
  }
}

// After the advance, the same fish loop goes on through the new level's slots.
TEST(Fish, LoopGoesOnOverTheNewLevelsFishAfterAnAdvance) {
  TestGame advanced;
  WorldState& w = advanced.world();
  standStill(w);
  w.level = 2;
  w.eggsLeft = 0;
  place(w, Kind::Fish, touchingX(Kind::Fish), 200, 2);
  updateFish(advanced.game);
  ASSERT_EQ(w.level, 3);

  // The same level built by hand, with its fish from slot 1 on moved once.
  TestGame expected;
  WorldState& e = expected.world();
  e.level = 3;
  // These two draws are the ones the touching fish in slot 0 takes before the level advances.
  expected.game.rng.setState(stateAfter(2));
  setupLevel(expected.game);
  e.introTimer = 5000;
  // Slot 0 was already handled before the advance, so only slots 1 onward move in the hand-built
  // level.
  e.fishActive[0] = 0;
  updateFish(expected.game);

  EXPECT_EQ(advanced.game.rng.state(), expected.game.rng.state());
  for (int i = 0; i < kFishSlots; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.fishX[i], e.fishX[i]);
    EXPECT_EQ(w.fishY[i], e.fishY[i]);
    EXPECT_EQ(w.fishDx[i], e.fishDx[i]);
    EXPECT_EQ(w.fishDy[i], e.fishDy[i]);
  }
}

// Draw positions from the program's start at which each creature's tests hit.
TEST(Creatures, SteeringDrawsInOrder) {
  struct Case {
    const char* what;
    Kind kind;
    // The number of draws taken before the update, chosen so the tests inside it come out as the
    // case needs.
    int skip;
    int32_t dx, dy, dxAfter, dyAfter;
    // The number of draws the update takes: for fish, 2 without steering and 4 with it; for
    // octopuses, 1, 3 for a turn alone and 5 with a random dx as well; for crabs, 1 or 2.
    int draws;
  };
  // The creature sits far right of the player, at x 5000.
  const Case cases[] = {
      {"no steering", Kind::Fish, 0, 4, 2, 4, 2, 2},
      {"new dx 2, new dy -2", Kind::Fish, 295240, 4, 2, 2, -2, 4},
      {"no steering", Kind::Shark, 0, 4, 0, 4, 0, 2},
      {"new dx -2, new dy 2", Kind::Shark, 19880, 4, 0, -2, 2, 4},
      {"no turn", Kind::Octopus, 0, 4, 2, 4, 2, 1},
      {"turn towards the player only", Kind::Octopus, 3, 4, 2, -2, 2, 3},
      {"turn, random dx 2, new dy -2", Kind::Octopus, 30280, 4, 0, 2, -2, 5},
      {"no steering", Kind::Crab, 0, -4, 0, -4, 0, 1},
      {"new dx 2", Kind::Crab, 3, -4, 0, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << nameOf(c.kind) << ": " << c.what);
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    t.game.rng.setState(stateAfter(c.skip));
    place(w, c.kind, 5000, 100, c.dx, c.dy);
    update(t.game, c.kind);
    const Slot s = slotOf(w, c.kind, 0);
    EXPECT_EQ(*s.dx, c.dxAfter);
    if (s.dy != nullptr) {
      EXPECT_EQ(*s.dy, c.dyAfter);
    }
    // The generator must move forward by exactly this many draws.
    EXPECT_EQ(t.game.rng.state(), stateAfter(c.skip + c.draws));
  }
}

// Turning octopuses and crabs near a stunned player head for its left edge;
// one right at it keeps its speed.
TEST(Creatures, ApproachTowardsThePlayer) {
  struct Case {
    Kind kind;
    int32_t offset, dxAfter;
  };
  const Case cases[] = {
      {Kind::Octopus, -1, 2}, {Kind::Octopus, 0, -4}, {Kind::Octopus, 1, -2},
      {Kind::Crab, -1, 2},    {Kind::Crab, 0, -4},    {Kind::Crab, 1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << nameOf(c.kind) << " at P" << c.offset);
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    w.playerY = 300;
    w.stunTimer = 10;
    // From here the octopus turns, without a random speed; the crab is not steered.
    t.game.rng.setState(stateAfter(c.kind == Kind::Octopus ? 3 : 0));
    place(w, c.kind, kP + c.offset, 100, -4);
    update(t.game, c.kind);
    EXPECT_EQ(*slotOf(w, c.kind, 0).dx, c.dxAfter);
  }
}

// While blue ink runs, a creature at or left of the squid's x goes left and one right of it goes
// right: fish, sharks and octopuses at 4, crabs at 2. A stunned player makes a crab at 4001 head
// left towards the player instead.
TEST(Creatures, BlueInkDrivesThemFromTheSquidButAStunnedPlayerPullsCrabs) {
  struct Case {
    Kind kind;
    int32_t x;
    bool stunned;
    int32_t dxAfter;
  };
  // The blue squid at 4000, right of the player.
  const Case cases[] = {
      {Kind::Fish, 4000, false, -4},    {Kind::Fish, 4001, false, 4},
      {Kind::Shark, 4000, false, -4},   {Kind::Shark, 4001, false, 4},
      {Kind::Octopus, 4000, false, -4}, {Kind::Octopus, 4001, false, 4},
      {Kind::Crab, 4000, false, -2},    {Kind::Crab, 4001, false, 2},
      {Kind::Crab, 4001, true, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << nameOf(c.kind) << " at " << c.x);
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    w.blueInkTimer = 5;
    w.blueSquidX = 4000;
    w.stunTimer = c.stunned ? 10 : 0;
    place(w, c.kind, c.x, 100, 0);
    update(t.game, c.kind);
    EXPECT_EQ(*slotOf(w, c.kind, 0).dx, c.dxAfter);
  }
}

// Both crabs bite, taking 6 energy in total, yet the bite sounds once and sets the cooldown to 4;
// a bite never stuns.
TEST(Crabs, TwoCrabsBitingTogetherSoundOnce) {
  TestGame t;
  WorldState& w = t.world();
  standStill(w);
  w.playerY = 410;
  for (int i : {0, 1}) {
    w.crabActive[i] = 1;
    w.crabX[i] = touchingX(Kind::Crab);
  }
  updateCrabs(t.game);
  EXPECT_EQ(w.energy, 994);
  EXPECT_EQ(t.played(), std::vector<int>{fx::kCrab});
  EXPECT_EQ(w.crabBiteCooldown, 4);
  EXPECT_EQ(w.stunTimer, 0);
}

// Frames are written as B (the player lies within a crab's reach) or . (it
// swims higher); the bite sounds again only after three frames without one.
TEST(Crabs, BiteSoundPausesWhileCrabsKeepBiting) {
  struct Case {
    const char* frames;
    const char* sounds;
  };
  const Case cases[] = {
      {"BBB", "S.."},
      {"B..B", "S..."},
      {"B...B", "S...S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    TestGame t;
    WorldState& w = t.world();
    standStill(w);
    // A full stepGame runs here, so the bite cooldown counts down between the frames.
    w.introTimer = 5000;
    place(w, Kind::Crab, touchingX(Kind::Crab), 0, 0);
    std::string sounds;
    for (const char* f = c.frames; *f != 0; ++f) {
      // At 410 the player is within the crab's reach; at 300 it is above it.
      w.playerY = *f == 'B' ? 410 : 300;
      const size_t before = t.played().size();
      stepGame(t.game);
      sounds += t.played().size() > before ? 'S' : '.';
    }
    EXPECT_EQ(sounds, c.sounds);
  }
}

// A nudge needs the player below 350 and the squid inside the window. It gives 50 points and one
// ink sound, with 500 frames of blue ink or 1500 of red.
TEST(Squids, NudgeWindow) {
  struct Case {
    int32_t x, playerY;
    bool nudged;
  };
  // With scrollX 10 the squid's left edge must lie strictly between 244 and 372.
  const Case cases[] = {
      {244, 351, false}, {245, 351, true}, {371, 351, true}, {372, 351, false}, {300, 350, false},
  };
  for (const Case& c : cases) {
    for (bool blue : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << (blue ? "blue" : "red") << " at " << c.x << " y " << c.playerY);
      TestGame t;
      WorldState& w = t.world();
      w.level = 3;
      w.scrollX = 10;
      w.playerY = c.playerY;
      (blue ? w.blueSquidX : w.redSquidX) = c.x;
      (blue ? w.redSquidX : w.blueSquidX) = 5000;
      updateSquids(t.game);
      EXPECT_EQ(w.score, c.nudged ? 50 : 0);
      EXPECT_EQ(blue ? w.blueInkTimer : w.redInkTimer, c.nudged ? (blue ? 500 : 1500) : 0);
      EXPECT_EQ(blue ? w.blueSquidUsed : w.redSquidUsed, c.nudged ? 1 : 0);
      EXPECT_EQ(t.played(), c.nudged ? std::vector<int>{fx::kInk} : std::vector<int>{});
    }
  }
}

TEST(Squids, WhichSquidsALevelHasAndOnlyOnceEach) {
  struct Case {
    int32_t level;
    int32_t score;
    int32_t blueInk, redInk;
  };
  // Level 0 has no squid, level 1 only the blue, level 2 only the red, and level 3 both.
  const Case cases[] = {{0, 0, 0, 0}, {1, 50, 500, 0}, {2, 50, 0, 1500}, {3, 100, 500, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    TestGame t;
    WorldState& w = t.world();
    w.level = c.level;
    w.scrollX = 10;
    w.playerY = 410;
    w.blueSquidX = 300;
    w.redSquidX = 300;
    w.eggsLeft = 0;
    updateSquids(t.game);
    EXPECT_EQ(w.score, c.score);
    EXPECT_EQ(w.blueInkTimer, c.blueInk);
    EXPECT_EQ(w.redInkTimer, c.redInk);
    // Each nudge plays one ink sound and scores 50, so the sound count is score / 50.
    EXPECT_EQ(static_cast<int32_t>(t.played().size()), c.score / 50);
    // A used squid gives nothing more, and a nudge never ends the level.
    w.blueInkTimer = 1;
    w.redInkTimer = 1;
    updateSquids(t.game);
    EXPECT_EQ(w.score, c.score);
    EXPECT_EQ(w.level, c.level);
    EXPECT_EQ(w.blueInkTimer, 1);
  }
}

}  // namespace
}  // namespace vel::test
