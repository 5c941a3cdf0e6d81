// The rules every field of the world obeys, after every frame and between
// two frames, with every bound taken from the game's own rule numbers.
#include "replay/field_rules.h"

#include <algorithm>

#include "game/rules.h"

namespace vel {
namespace {

// The fastest a creature or the player moves across: set up, steered, fleeing
// the ink, or pushed by a touch.
constexpr int32_t kFastestX = std::max({kMaxSpeedX, kSteerSpeed, kFleeSpeed, kCrabSpeed});
// And up and down, the sinking of a stunned fish or player aside.
constexpr int32_t kFastestY = std::max(kMaxSpeedY, kSteerSpeed);

// The last place a spread puts something.
constexpr int32_t lastOf(Spread spread) {
  return spread.first + spread.span - 1;
}

}  // namespace

void FieldCheck::range(const char* field, int index, int64_t value, int64_t lo, int64_t hi) {
  if (ok() && (value < lo || value > hi)) {
    fail(name(field, index) + " = " + std::to_string(value) + ", outside " + std::to_string(lo) +
         ".." + std::to_string(hi));
  }
}

void FieldCheck::speed(const char* field, int index, int32_t value, int32_t max, int32_t other) {
  if (ok() && value != other && (value % 2 != 0 || value < -max || value > max)) {
    fail(name(field, index) + " = " + std::to_string(value) + ", not one of its speeds");
  }
}

void FieldCheck::active(const char* field, int index, uint8_t value, bool expected, int32_t level) {
  if (ok() && value != (expected ? 1 : 0)) {
    fail(name(field, index) + " = " + std::to_string(value) + " in level " + std::to_string(level));
  }
}

std::string FieldCheck::name(const char* field, int index) {
  return index < 0 ? field : std::string(field) + "[" + std::to_string(index) + "]";
}

void checkFields(FieldCheck& c, const WorldState& w, int32_t soundOn) {
  c.range("scrollX", w.scrollX, 0, kMaxScrollX);
  c.range("playerY", w.playerY, 0, kMaxPlayerY);
  c.speed("swimDx", -1, w.swimDx, kFastestX);
  c.speed("swimDy", -1, w.swimDy, kSwimSpeed, kSinkSpeed);
  c.range("energy", w.energy, INT32_MIN, kStartEnergy);
  c.range("stunTimer", w.stunTimer, 0, kStunFrames);
  c.range("level", w.level, 0, kLastLevel);
  c.range("score", w.score, 0, INT32_MAX);
  c.range("eggsLeft", w.eggsLeft, 0, kEggCount);
  c.range("eggsSaved", w.eggsSaved, 0, kEggCount);
  c.range("highestLevel", w.highestLevel, 0, kLastLevel);
  c.range("startLevel", w.startLevel, 0, w.highestLevel);
  c.range("animCounter", w.animCounter, 0, kLastAnimCount);
  c.range("introTimer", w.introTimer, 0, kIntroFrames);
  c.range("eggLostTimer", w.eggLostTimer, 0, kEggLostFrames);
  c.range("victoryTimer", w.victoryTimer, 0, kVictoryFrames);
  c.range("crabBiteCooldown", w.crabBiteCooldown, 0, kCrabBitePause);
  c.range("blueInkTimer", w.blueInkTimer, 0, kBlueInkFrames);
  c.range("redInkTimer", w.redInkTimer, 0, kRedInkFrames);
  c.range("nameLength", w.nameLength, 0, kNameLetters);
  c.flag("facingRight", w.facingRight);
  c.flag("stunned", w.stunned);
  c.flag("carryingEgg", w.carryingEgg);
  c.flag("onTitleScreen", w.onTitleScreen);
  c.flag("enteringName", w.enteringName);
  c.flag("blueSquidUsed", w.blueSquidUsed);
  c.flag("redSquidUsed", w.redSquidUsed);
  c.flag("soundOn", static_cast<uint8_t>(soundOn));

  for (int i = 0; i < kFloorTiles; ++i)
    c.range("floorTiles", i, w.floorTiles[i], 0, kFloorTileCodes - 1);
  for (int i = 0; i < kBackdropColumns; ++i) {
    c.range("backdropColumns", i, w.backdropColumns[i], 0, kBackdropCodes - 1);
  }
  // One slot is always the nest; the others are drawn.
  for (int i = 0; i < kDecorSlots; ++i) {
    if (i == kNestSlot) {
      c.range("decorSlots", i, w.decorSlots[i], kNestCode, kNestCode);
    } else {
      c.range("decorSlots", i, w.decorSlots[i], 0, kDecorCodes - 1);
    }
  }
  int lying = 0;
  for (int i = 0; i < kEggCount; ++i) {
    c.range("eggX", i, w.eggX[i], kEggSpreadX.first, lastOf(kEggSpreadX));
    c.flag("eggPresent", i, w.eggPresent[i]);
    lying += w.eggPresent[i];
  }
  c.rule(lying == w.eggsLeft, "eggsLeft = " + std::to_string(w.eggsLeft) + " but " +
                                  std::to_string(lying) + " eggs lie on the floor");

  // A moving creature starts inside [kMinX, kMaxX] and its speed never
  // exceeds kFastestX: a reflection after a step out of the range lands it
  // back inside, so it is inside after every frame. Inactive slots never move
  // from where the level setup put them.
  const int32_t level = std::clamp(w.level, 0, kLastLevel);
  for (int i = 0; i < kFishSlots; ++i) {
    const bool active = i < activeFish(level);
    c.active("fishActive", i, w.fishActive[i], active, level);
    c.range("fishX", i, w.fishX[i], active ? kMinX : kFishSpreadX.first,
            active ? kMaxX : lastOf(kFishSpreadX));
    c.range("fishY", i, w.fishY[i], 0, active ? kMaxY : lastOf(kSwimmerSpreadY));
    c.speed("fishDx", i, w.fishDx[i], kFastestX);
    c.speed("fishDy", i, w.fishDy[i], kFastestY, active ? kFishSinkSpeed : 0);
    c.range("fishKind", i, w.fishKind[i], 0, kFishKinds - 1);
  }
  for (int i = 0; i < kSharkSlots; ++i) {
    const bool active = i < activeSharks(level);
    c.active("sharkActive", i, w.sharkActive[i], active, level);
    c.range("sharkX", i, w.sharkX[i], active ? kMinX : kSharkSpreadX.first,
            active ? kMaxX : lastOf(kSharkSpreadX));
    c.range("sharkY", i, w.sharkY[i], 0, active ? kMaxY : lastOf(kSwimmerSpreadY));
    c.speed("sharkDx", i, w.sharkDx[i], kFastestX);
    c.speed("sharkDy", i, w.sharkDy[i], kFastestY);
  }
  for (int i = 0; i < kCrabSlots; ++i) {
    const bool active = i < activeCrabs(level);
    c.active("crabActive", i, w.crabActive[i], active, level);
    c.range("crabX", i, w.crabX[i], active ? kMinX : kCrabSpreadX.first,
            active ? kMaxX : lastOf(kCrabSpreadX));
    c.speed("crabDx", i, w.crabDx[i], kFastestX);
  }
  for (int i = 0; i < kOctoSlots; ++i) {
    const bool active = i < activeOctopuses(level);
    c.active("octoActive", i, w.octoActive[i], active, level);
    c.range("octoX", i, w.octoX[i], active ? kMinX : kOctopusSpreadX.first,
            active ? kMaxX : lastOf(kOctopusSpreadX));
    c.range("octoY", i, w.octoY[i], 0, active ? kMaxY : lastOf(kSwimmerSpreadY));
    c.speed("octoDx", i, w.octoDx[i], kFastestX);
    c.speed("octoDy", i, w.octoDy[i], kFastestY);
  }

  // A squid's x is 0 until the first level that has it, then in its spread.
  if (levelHasBlueSquid(w.level) || w.blueSquidX != 0) {
    c.range("blueSquidX", w.blueSquidX, kSquidSpreadX.first, lastOf(kSquidSpreadX));
  }
  if (levelHasRedSquid(w.level) || w.redSquidX != 0) {
    c.range("redSquidX", w.redSquidX, kSquidSpreadX.first, lastOf(kSquidSpreadX));
  }

  for (int i = 0; i + 1 < kHighscoreEntries; ++i) {
    c.rule(w.highscores.highscoreScores[i] >= w.highscores.highscoreScores[i + 1],
           "highscoreScores[" + std::to_string(i) + "] below the entry after it");
  }

  c.rule(w.stunTimer == 0 || w.stunned == 1, "stunTimer runs but stunned is 0");
  c.rule(w.enteringName == 0 || w.onTitleScreen == 1, "enteringName outside the title screen");
  // A game frame that takes the energy below 0 ends the game.
  c.rule(w.onTitleScreen == 1 || w.energy >= 0,
         "energy = " + std::to_string(w.energy) + " while a game runs");
}

// Rules between two successive frames.
void checkStep(FieldCheck& c, const WorldState& before, uint32_t rngBefore, const WorldState& w,
               uint32_t rng) {
  if (before.onTitleScreen == 0 && w.onTitleScreen == 0) {
    c.rule(w.score >= before.score, "score fell from " + std::to_string(before.score) + " to " +
                                        std::to_string(w.score) + " during a game");
  }
  // Within one layout an egg leaves the floor only by being picked up by
  // empty hands, one a frame; a bite later in the frame may take it at once.
  const bool sameLayout = before.onTitleScreen == w.onTitleScreen && before.level == w.level &&
                          w.victoryTimer <= before.victoryTimer;
  if (sameLayout && w.eggsLeft != before.eggsLeft) {
    c.rule(w.eggsLeft == before.eggsLeft - 1 && before.carryingEgg == 0 &&
               (w.carryingEgg == 1 || w.eggLostTimer == kEggLostFrames),
           "eggsLeft went from " + std::to_string(before.eggsLeft) + " to " +
               std::to_string(w.eggsLeft) + " without a pickup");
  }
  // Nothing runs on the title screen. (A game started and ended within one
  // frame, by a victory countdown left at 1, is the one way out of this.)
  if (before.onTitleScreen == 1 && w.onTitleScreen == 1 && before.victoryTimer != 1) {
    c.rule(rng == rngBefore, "a random number was drawn on the title screen");
    c.rule(w.animCounter == before.animCounter && w.introTimer == before.introTimer &&
               w.stunTimer == before.stunTimer && w.blueInkTimer == before.blueInkTimer &&
               w.redInkTimer == before.redInkTimer && w.eggLostTimer == before.eggLostTimer &&
               w.crabBiteCooldown == before.crabBiteCooldown &&
               w.victoryTimer == before.victoryTimer,
           "a timer or counter ran on the title screen");
  }
}

}  // namespace vel
