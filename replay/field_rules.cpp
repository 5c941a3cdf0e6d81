#include "replay/field_rules.h"

#include <algorithm>

#include "game/rules.h"

namespace vel {
namespace {

// Active creatures by level index: the first n slots of each kind.
constexpr int kFishByLevel[kLevelCount] = {8, 12, 16, 20, 24, 28, 32, 36};
constexpr int kSharksByLevel[kLevelCount] = {0, 0, 1, 2, 3, 4, 5, 6};
constexpr int kCrabsByLevel[kLevelCount] = {2, 3, 4, 5, 6, 7, 8, 9};
constexpr int kOctopusesByLevel[kLevelCount] = {0, 0, 0, 1, 2, 3, 4, 5};

}  // namespace

void FieldCheck::range(const char* field, int index, int64_t value, int64_t lo, int64_t hi) {
  if (ok() && (value < lo || value > hi)) {
    fail(name(field, index) + " = " + std::to_string(value) + ", outside " + std::to_string(lo) +
         ".." + std::to_string(hi));
  }
}

void FieldCheck::oneOf(const char* field, int index, int32_t value,
                       std::initializer_list<int32_t> allowed) {
  if (ok() && std::find(allowed.begin(), allowed.end(), value) == allowed.end()) {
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
  c.oneOf("swimDx", -1, w.swimDx, {-4, -2, 0, 2, 4});
  c.oneOf("swimDy", -1, w.swimDy, {-2, 0, 2, 6});
  c.range("energy", w.energy, INT32_MIN, kStartEnergy);
  c.range("stunTimer", w.stunTimer, 0, 90);
  c.range("level", w.level, 0, kLastLevel);
  c.range("score", w.score, 0, INT32_MAX);
  c.range("eggsLeft", w.eggsLeft, 0, kEggCount);
  c.range("eggsSaved", w.eggsSaved, 0, kEggCount);
  c.range("highestLevel", w.highestLevel, 0, kLastLevel);
  c.range("startLevel", w.startLevel, 0, w.highestLevel);
  c.range("animCounter", w.animCounter, 0, 31);
  c.range("introTimer", w.introTimer, 0, kIntroFrames);
  c.range("eggLostTimer", w.eggLostTimer, 0, kEggLostFrames);
  c.range("victoryTimer", w.victoryTimer, 0, kVictoryFrames);
  c.range("crabBiteCooldown", w.crabBiteCooldown, 0, 4);
  c.range("blueInkTimer", w.blueInkTimer, 0, 500);
  c.range("redInkTimer", w.redInkTimer, 0, 1500);
  c.range("nameLength", w.nameLength, 0, kNameLetters);
  c.flag("facingRight", w.facingRight);
  c.flag("stunned", w.stunned);
  c.flag("carryingEgg", w.carryingEgg);
  c.flag("onTitleScreen", w.onTitleScreen);
  c.flag("enteringName", w.enteringName);
  c.flag("blueSquidUsed", w.blueSquidUsed);
  c.flag("redSquidUsed", w.redSquidUsed);
  c.flag("soundOn", static_cast<uint8_t>(soundOn));

  for (int i = 0; i < kFloorTiles; ++i) c.range("floorTiles", i, w.floorTiles[i], 0, 24);
  for (int i = 0; i < kBackdropColumns; ++i) {
    c.range("backdropColumns", i, w.backdropColumns[i], 0, 5);
  }
  // Slot 1 is always the nest; the others are drawn from 0 to 8.
  for (int i = 0; i < kDecorSlots; ++i) {
    if (i == 1) {
      c.range("decorSlots", i, w.decorSlots[i], 9, 9);
    } else {
      c.range("decorSlots", i, w.decorSlots[i], 0, 8);
    }
  }
  int lying = 0;
  for (int i = 0; i < kEggCount; ++i) {
    c.range("eggX", i, w.eggX[i], 700, 7699);
    c.flag("eggPresent", i, w.eggPresent[i]);
    lying += w.eggPresent[i];
  }
  c.rule(lying == w.eggsLeft, "eggsLeft = " + std::to_string(w.eggsLeft) + " but " +
                                  std::to_string(lying) + " eggs lie on the floor");

  // A moving creature starts inside [500, 8192] and speeds never exceed 4: a
  // reflection after a step out of the range lands it back inside, so it is
  // inside after every frame. Inactive slots never move from where the level
  // setup put them.
  const int32_t level = std::clamp(w.level, 0, kLastLevel);
  for (int i = 0; i < kFishSlots; ++i) {
    const bool active = i < kFishByLevel[level];
    c.active("fishActive", i, w.fishActive[i], active, level);
    c.range("fishX", i, w.fishX[i], active ? 500 : 700, active ? 8192 : 7999);
    c.range("fishY", i, w.fishY[i], 0, active ? 420 : 399);
    c.oneOf("fishDx", i, w.fishDx[i], {-4, -2, 0, 2, 4});
    if (active) {
      c.oneOf("fishDy", i, w.fishDy[i], {-2, 0, 2, 6});
    } else {
      c.oneOf("fishDy", i, w.fishDy[i], {-2, 0, 2});
    }
    c.range("fishKind", i, w.fishKind[i], 0, 2);
  }
  for (int i = 0; i < kSharkSlots; ++i) {
    const bool active = i < kSharksByLevel[level];
    c.active("sharkActive", i, w.sharkActive[i], active, level);
    c.range("sharkX", i, w.sharkX[i], active ? 500 : 800, active ? 8192 : 7799);
    c.range("sharkY", i, w.sharkY[i], 0, active ? 420 : 399);
    c.oneOf("sharkDx", i, w.sharkDx[i], {-4, -2, 0, 2, 4});
    c.oneOf("sharkDy", i, w.sharkDy[i], {-2, 0, 2});
  }
  for (int i = 0; i < kCrabSlots; ++i) {
    const bool active = i < kCrabsByLevel[level];
    c.active("crabActive", i, w.crabActive[i], active, level);
    c.range("crabX", i, w.crabX[i], active ? 500 : 700, active ? 8192 : 7999);
    c.oneOf("crabDx", i, w.crabDx[i], {-4, -2, 0, 2, 4});
  }
  for (int i = 0; i < kOctoSlots; ++i) {
    const bool active = i < kOctopusesByLevel[level];
    c.active("octoActive", i, w.octoActive[i], active, level);
    c.range("octoX", i, w.octoX[i], active ? 500 : 800, active ? 8192 : 7799);
    c.range("octoY", i, w.octoY[i], 0, active ? 420 : 399);
    c.oneOf("octoDx", i, w.octoDx[i], {-4, -2, 0, 2, 4});
    c.oneOf("octoDy", i, w.octoDy[i], {-2, 0, 2});
  }

  // A squid's x is 0 until the first level that has it, then 3000 to 4999.
  const bool blueHere = w.level == 1 || w.level >= 3;
  const bool redHere = w.level >= 2;
  if (blueHere || w.blueSquidX != 0) c.range("blueSquidX", w.blueSquidX, 3000, 4999);
  if (redHere || w.redSquidX != 0) c.range("redSquidX", w.redSquidX, 3000, 4999);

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
               (w.carryingEgg == 1 || w.eggLostTimer == 60),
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
