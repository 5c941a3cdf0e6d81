// Every variable of the running game. Flags are bytes holding 0 or 1,
// numbers are 32-bit signed; the arrays are fixed, with activity flags.
#pragma once
#include <cstdint>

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

constexpr int32_t kMaxScrollX = 3776;
constexpr int32_t kMaxPlayerY = 410;
constexpr int32_t kLastLevel = 7;

struct HighscoreTable {
  uint8_t highscoreNames[kHighscoreEntries][kNameFieldBytes];
  int32_t highscoreScores[kHighscoreEntries];
};

// The table as it stands before any save file is read.
HighscoreTable defaultHighscores();

struct WorldState {
  WorldState();

  // Player and camera.
  int32_t scrollX = 0;
  int32_t playerY = 0;
  int32_t swimDx = 0;
  int32_t swimDy = 0;
  uint8_t facingRight = 0;
  int32_t energy = 0;
  uint8_t stunned = 0;
  int32_t stunTimer = 0;
  uint8_t carryingEgg = 0;

  // Progress and scoring.
  int32_t level = 0;
  int32_t score = 0;
  int32_t eggsLeft = 0;
  int32_t eggsSaved = 0;
  int32_t highestLevel = 0;
  int32_t startLevel = 0;

  // Timers and counters, in frames.
  int32_t animCounter = 0;
  int32_t introTimer = 0;
  int32_t eggLostTimer = 0;
  int32_t victoryTimer = 0;
  int32_t crabBiteCooldown = 0;
  int32_t blueInkTimer = 0;
  int32_t redInkTimer = 0;

  // Mode flags and name entry.
  uint8_t onTitleScreen = 1;
  uint8_t enteringName = 0;
  int32_t nameLength = 0;
  uint8_t nameBuffer[kNameBufferBytes] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0};

  // Level layout.
  int32_t floorTiles[kFloorTiles] = {};
  int32_t backdropColumns[kBackdropColumns] = {};
  int32_t decorSlots[kDecorSlots] = {};
  int32_t eggX[kEggCount] = {};
  uint8_t eggPresent[kEggCount] = {};

  // Creatures.
  int32_t fishX[kFishSlots] = {};
  int32_t fishY[kFishSlots] = {};
  int32_t fishDx[kFishSlots] = {};
  int32_t fishDy[kFishSlots] = {};
  int32_t fishKind[kFishSlots] = {};
  uint8_t fishActive[kFishSlots] = {};

  int32_t sharkX[kSharkSlots] = {};
  int32_t sharkY[kSharkSlots] = {};
  int32_t sharkDx[kSharkSlots] = {};
  int32_t sharkDy[kSharkSlots] = {};
  uint8_t sharkActive[kSharkSlots] = {};

  int32_t crabX[kCrabSlots] = {};
  int32_t crabDx[kCrabSlots] = {};
  uint8_t crabActive[kCrabSlots] = {};

  int32_t octoX[kOctoSlots] = {};
  int32_t octoY[kOctoSlots] = {};
  int32_t octoDx[kOctoSlots] = {};
  int32_t octoDy[kOctoSlots] = {};
  uint8_t octoActive[kOctoSlots] = {};

  int32_t blueSquidX = 0;
  int32_t redSquidX = 0;
  uint8_t blueSquidUsed = 0;
  uint8_t redSquidUsed = 0;

  HighscoreTable highscores;
};

}  // namespace vel
