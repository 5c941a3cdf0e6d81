// Every variable of the running game. Flags are bytes holding 0 or 1,
// numbers are 32-bit signed; the arrays are fixed, with activity flags.
#pragma once
#include <cstdint>

#include "game/rules.h"

namespace vel {

constexpr int kFishSlots = 64;
constexpr int kSharkSlots = 16;
constexpr int kCrabSlots = 16;
constexpr int kOctoSlots = 8;
constexpr int kEggCount = 10;
constexpr int kFloorTiles = 128;
constexpr int kBackdropColumns = 16;
constexpr int kDecorSlots = 64;
constexpr int kHighscoreEntries = 8;
constexpr int kNameFieldBytes = 11;
constexpr int kStoredNameBytes = 9;
constexpr int kNameBufferBytes = 9;

struct HighscoreTable {
  uint8_t highscoreNames[kHighscoreEntries][kNameFieldBytes];
  int32_t highscoreScores[kHighscoreEntries];
};

// The table as it stands before any save file is read.
HighscoreTable defaultHighscores();

// Every field of the world but the highscore table, in one list: the struct
// below is declared from it and the replay trace writes it, so a field added
// here is in the trace too. FIELD(type, name) is a number or flag,
// ARRAY(type, name, size) a fixed array. Every field starts at 0 but
// onTitleScreen and nameBuffer (see the constructor).
#define VEL_WORLD_FIELDS(FIELD, ARRAY)              \
  /* Player and camera. */                          \
  FIELD(int32_t, scrollX)                           \
  FIELD(int32_t, playerY)                           \
  FIELD(int32_t, swimDx)                            \
  FIELD(int32_t, swimDy)                            \
  FIELD(uint8_t, facingRight)                       \
  FIELD(int32_t, energy)                            \
  FIELD(uint8_t, stunned)                           \
  FIELD(int32_t, stunTimer)                         \
  FIELD(uint8_t, carryingEgg)                       \
  /* Progress and scoring. */                       \
  FIELD(int32_t, level)                             \
  FIELD(int32_t, score)                             \
  FIELD(int32_t, eggsLeft)                          \
  FIELD(int32_t, eggsSaved)                         \
  FIELD(int32_t, highestLevel)                      \
  FIELD(int32_t, startLevel)                        \
  /* Timers and counters, in frames. */             \
  FIELD(int32_t, animCounter)                       \
  FIELD(int32_t, introTimer)                        \
  FIELD(int32_t, eggLostTimer)                      \
  FIELD(int32_t, victoryTimer)                      \
  FIELD(int32_t, crabBiteCooldown)                  \
  FIELD(int32_t, blueInkTimer)                      \
  FIELD(int32_t, redInkTimer)                       \
  /* Mode flags and name entry. */                  \
  FIELD(uint8_t, onTitleScreen)                     \
  FIELD(uint8_t, enteringName)                      \
  FIELD(int32_t, nameLength)                        \
  ARRAY(uint8_t, nameBuffer, kNameBufferBytes)      \
  /* Level layout. */                               \
  ARRAY(int32_t, floorTiles, kFloorTiles)           \
  ARRAY(int32_t, backdropColumns, kBackdropColumns) \
  ARRAY(int32_t, decorSlots, kDecorSlots)           \
  ARRAY(int32_t, eggX, kEggCount)                   \
  ARRAY(uint8_t, eggPresent, kEggCount)             \
  /* Creatures. */                                  \
  ARRAY(int32_t, fishX, kFishSlots)                 \
  ARRAY(int32_t, fishY, kFishSlots)                 \
  ARRAY(int32_t, fishDx, kFishSlots)                \
  ARRAY(int32_t, fishDy, kFishSlots)                \
  ARRAY(int32_t, fishKind, kFishSlots)              \
  ARRAY(uint8_t, fishActive, kFishSlots)            \
  ARRAY(int32_t, sharkX, kSharkSlots)               \
  ARRAY(int32_t, sharkY, kSharkSlots)               \
  ARRAY(int32_t, sharkDx, kSharkSlots)              \
  ARRAY(int32_t, sharkDy, kSharkSlots)              \
  ARRAY(uint8_t, sharkActive, kSharkSlots)          \
  ARRAY(int32_t, crabX, kCrabSlots)                 \
  ARRAY(int32_t, crabDx, kCrabSlots)                \
  ARRAY(uint8_t, crabActive, kCrabSlots)            \
  ARRAY(int32_t, octoX, kOctoSlots)                 \
  ARRAY(int32_t, octoY, kOctoSlots)                 \
  ARRAY(int32_t, octoDx, kOctoSlots)                \
  ARRAY(int32_t, octoDy, kOctoSlots)                \
  ARRAY(uint8_t, octoActive, kOctoSlots)            \
  FIELD(int32_t, blueSquidX)                        \
  FIELD(int32_t, redSquidX)                         \
  FIELD(uint8_t, blueSquidUsed)                     \
  FIELD(uint8_t, redSquidUsed)

struct WorldState {
  WorldState();

#define VEL_DECLARE_FIELD(type, name) type name = 0;
#define VEL_DECLARE_ARRAY(type, name, size) type name[size] = {};
  VEL_WORLD_FIELDS(VEL_DECLARE_FIELD, VEL_DECLARE_ARRAY)
#undef VEL_DECLARE_FIELD
#undef VEL_DECLARE_ARRAY

  HighscoreTable highscores;
};

}  // namespace vel
