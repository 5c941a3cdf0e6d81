// The game's numbers, each with one name, for the game, the renderer, the
// bots and the tests alike.
#pragma once
#include <cstdint>

namespace vel {

// Levels are counted from 0; asking for the level after the last wins the game.
constexpr int32_t kLevelCount = 8;
constexpr int32_t kLastLevel = kLevelCount - 1;

// Frames the level text shows when a level begins (swimming on cuts it short).
constexpr int32_t kIntroFrames = 5000;
// Frames the victory runs before the title shows again.
constexpr int32_t kVictoryFrames = 500;

// The animation counter runs 0..kLastAnimCount; each picture of an
// animation holds for kFramesPerAnimStep frames of it.
constexpr int32_t kLastAnimCount = 31;
constexpr int32_t kFramesPerAnimStep = 8;

// Frames the "egg lost" line shows.
constexpr int32_t kEggLostFrames = 60;

// A hit on a player this low or lower, near the floor, makes no sound.
constexpr int32_t kSilentHitY = 400;

// An arrow key swims at this speed, in units of scrollX or of y per frame.
constexpr int32_t kSwimSpeed = 2;

// Swimming past this scrollX cuts the level's text short.
constexpr int32_t kIntroCutScrollX = 100;

// Stun: a touched player is stunned for kStunFrames and sinks at kSinkSpeed,
// pushed sideways at the speed of what touched it until it sinks below
// kDriftStopY; below kBumpY, still sinking, it bumps the floor.
constexpr int32_t kStunFrames = 90;
constexpr int32_t kSinkSpeed = 6;
constexpr int32_t kDriftStopY = 140;
constexpr int32_t kBumpY = 404;

// Points: an egg brought home, a squid nudged, a stunned fish landing while
// the player swims higher than kScoringPlayerY (Kept: lower down it scores
// nothing).
constexpr int32_t kEggPoints = 10;
constexpr int32_t kNudgePoints = 50;
constexpr int32_t kLandingPoints = 15;
constexpr int32_t kScoringPlayerY = 300;

// Ink: frames a nudged squid's ink works. Blue ink makes every creature flee
// the blue squid, fish, sharks and octopuses at kFleeSpeed and crabs at
// kCrabSpeed; red ink lets the player stun the fish it touches.
constexpr int32_t kBlueInkFrames = 500;
constexpr int32_t kRedInkFrames = 1500;
constexpr int32_t kFleeSpeed = 4;
constexpr int32_t kCrabSpeed = 2;

// Energy a touch costs: a shark's or an octopus's each frame it lasts, a
// crab's bite; after a bite the crabs pause kCrabBitePause frames before
// they sound again.
constexpr int32_t kHitEnergy = 1;
constexpr int32_t kCrabBiteEnergy = 3;
constexpr int32_t kCrabBitePause = 4;

// Speeds are even numbers from -max to max (evenSpeed, below). A level sets
// its creatures up with speeds up to kMaxSpeedX across and kMaxSpeedY up and
// down; a fish stunned by the player sinks at kFishSinkSpeed instead, which
// marks it as stunned.
constexpr int32_t kMaxSpeedX = 4;
constexpr int32_t kMaxSpeedY = 2;
constexpr int32_t kFishSinkSpeed = 6;

// Steering: each frame a creature changes course with a chance of one in
// kFishSteerChance (fish) or kPredatorSteerChance (sharks, octopuses,
// crabs), to an even speed up to kSteerSpeed (a shark across: kMaxSpeedX).
// An octopus that steers heads for the player at kSteerSpeed, but one time
// in kOctopusWanderChance takes a random speed instead.
constexpr int32_t kFishSteerChance = 150;
constexpr int32_t kPredatorSteerChance = 100;
constexpr int32_t kSteerSpeed = 2;
constexpr int32_t kOctopusWanderChance = 3;

// The camera and the player. The world moves at 2 pixels per unit of
// scrollX; the player's sprite stands at screen x kPlayerScreenX, and its y
// runs from 0 down to the floor at kMaxPlayerY.
constexpr int32_t kMaxScrollX = 3776;
constexpr int32_t kMaxPlayerY = 410;
constexpr int32_t kPlayerScreenX = 288;

// The world x at which the player's sprite begins.
constexpr int32_t playerWorldX(int32_t scrollX) {
  return 2 * scrollX + kPlayerScreenX;
}

// The name typed for the highscore table: at most this many letters.
constexpr int32_t kNameLetters = 7;

// How a level begins.
constexpr int32_t kStartScrollX = 10;
constexpr int32_t kStartPlayerY = 300;
constexpr int32_t kStartEnergy = 1000;

// Active creatures in a level (the first slots of each array).
constexpr int32_t activeFish(int32_t level) {
  return level * 4 + 8;
}
constexpr int32_t activeSharks(int32_t level) {
  return level - 1;
}
constexpr int32_t activeCrabs(int32_t level) {
  return level + 2;
}
constexpr int32_t activeOctopuses(int32_t level) {
  return level - 2;
}

// Which squids a level has.
constexpr bool levelHasBlueSquid(int32_t level) {
  return level == 1 || level > 2;
}
constexpr bool levelHasRedSquid(int32_t level) {
  return level > 1;
}

// The level setup's picks of picture: a floor tile's offset into its gravel
// sheet, a backdrop column's code (0 and 5 stay empty), a decoration's code
// and a fish's kind. The decoration in slot kNestSlot is always the nest's
// anemone, code kNestCode, one past the codes a draw picks.
constexpr int32_t kFloorTileCodes = 25;
constexpr int32_t kBackdropCodes = 6;
constexpr int32_t kDecorCodes = 9;
constexpr int32_t kNestSlot = 1;
constexpr int32_t kNestCode = kDecorCodes;
constexpr int32_t kFishKinds = 3;

// Where the level setup places things: first + a draw modulo span.
struct Spread {
  int32_t first;
  int32_t span;
  constexpr int32_t pick(int32_t draw) const { return draw % span + first; }
};
constexpr Spread kEggSpreadX{700, 7000};
constexpr Spread kFishSpreadX{700, 7300};
constexpr Spread kCrabSpreadX{700, 7300};
constexpr Spread kSharkSpreadX{800, 7000};
constexpr Spread kOctopusSpreadX{800, 7000};
constexpr Spread kSquidSpreadX{3000, 2000};
constexpr Spread kSwimmerSpreadY{0, 400};

// An even speed from -max to max out of a draw: max 4 gives -4, -2, 0, 2, 4.
constexpr int32_t evenSpeed(int32_t draw, int32_t max) {
  return draw % (max + 1) * 2 - max;
}

// Where a swimmer touches the player. `left` is the world x of the screen's
// left edge (2 * scrollX); the creature's x must lie strictly between
// left + xFrom and left + xTo, its y strictly between playerY + yFrom and
// playerY + yTo.
struct ContactWindow {
  int32_t xFrom;
  int32_t xTo;
  int32_t yFrom;
  int32_t yTo;
  constexpr bool holds(int32_t left, int32_t playerY, int32_t x, int32_t y) const {
    return left + xFrom < x && x < left + xTo && playerY + yFrom < y && y < playerY + yTo;
  }
  // The same window, `dx` and `dy` wider on every side.
  constexpr ContactWindow widened(int32_t dx, int32_t dy) const {
    return {xFrom - dx, xTo + dx, yFrom - dy, yTo + dy};
  }
};
constexpr ContactWindow kFishContact{258, 318, -20, 20};
constexpr ContactWindow kSharkContact{228, 348, -20, 20};
// Kept lopsided: an octopus whose left edge is at or right of the player's
// never touches it, and it reaches further above than below.
constexpr ContactWindow kOctopusContact{168, 288, -80, 10};

// Where something on the floor meets the player: its x strictly between
// left + xFrom and left + xTo, with the player lower than `belowY`.
struct FloorContact {
  int32_t xFrom;
  int32_t xTo;
  int32_t belowY;
  constexpr bool holdsX(int32_t left, int32_t x) const {
    return left + xFrom < x && x < left + xTo;
  }
  constexpr bool holds(int32_t left, int32_t playerY, int32_t x) const {
    return holdsX(left, x) && playerY > belowY;
  }
  constexpr FloorContact widened(int32_t dx, int32_t dy) const {
    return {xFrom - dx, xTo + dx, belowY - dy};
  }
};
constexpr FloorContact kEggContact{256, 320, 400};
constexpr FloorContact kCrabContact{258, 318, 400};
// The player must be down at the squid, which stands on the floor.
constexpr FloorContact kSquidContact{224, 352, 350};

// Kept: the nest is found by the camera position alone, at the level's left end:
// a carried egg is delivered lower than kNestBelowY with scrollX under
// kNestReachScrollX.
constexpr int32_t kNestBelowY = 350;
constexpr int32_t kNestReachScrollX = 50;

// Every creature stays between these, turned back by `reflect` (motion.h).
constexpr int32_t kMinX = 500;
constexpr int32_t kMaxX = 8192;
constexpr int32_t kMaxY = 420;

}  // namespace vel
