// The highscore table's insert rule, and the three save files read and
// written as a set.
#include "persist/highscores.h"

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/little_endian.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"

namespace vel {
namespace {

constexpr const char* kNamesFile = "HighscoreNames.sav";
constexpr const char* kScoresFile = "Highscore.sav";
constexpr const char* kLevelFile = "Level.sav";
constexpr const char* kSetFiles[] = {kNamesFile, kScoresFile, kLevelFile};
// Present only while a save puts the three files in place; it tells the next
// start that the files written aside are the set to complete.
constexpr const char* kCommitRecord = "Highscores.commit";

// Reads up to `size` bytes into `buffer` and stores how many the file held.
// False when the file cannot be opened; something other than a regular file
// (a FIFO, a folder) counts as missing.
bool readFile(const std::filesystem::path& path, uint8_t* buffer, size_t size, size_t& got) {
  std::vector<uint8_t> bytes;
  if (!readRegularFilePrefix(path, size, bytes)) return false;
  got = bytes.size();
  if (got != 0) std::memcpy(buffer, bytes.data(), got);
  return true;
}

}  // namespace

void insertHighscore(WorldState& world, uint8_t* name) {
  HighscoreTable& table = world.highscores;
  int p = 0;
  while (p < kHighscoreEntries && table.highscoreScores[p] > world.score) ++p;
  if (p < kHighscoreEntries) {
    for (int j = kHighscoreEntries - 1; j > p; --j) {
      std::memcpy(table.highscoreNames[j], table.highscoreNames[j - 1], kStoredNameBytes);
      table.highscoreScores[j] = table.highscoreScores[j - 1];
    }
    // Kept: a score of 0 keeps the name the position held, which now stands
    // twice.
    if (world.score > 0) std::memcpy(table.highscoreNames[p], name, kStoredNameBytes);
    table.highscoreScores[p] = world.score;
  }
  world.score = 0;
  world.nameLength = 0;
  world.enteringName = 0;
  std::memset(name, 0, kNameBufferBytes);
}

void loadHighscores(WorldState& world, const std::filesystem::path& folder) {
  HighscoreTable& table = world.highscores;
  // A save stopped half way is completed, or discarded, before anything is read.
  finishFileSet(folder, kCommitRecord, kSetFiles);

  // Names: record by record; a short file fills the records it reaches.
  uint8_t names[kNamesFileReadBytes];
  size_t nameBytes = 0;
  if (readFile(folder / kNamesFile, names, sizeof names, nameBytes)) {
    // Bytes 9 and 10 of a field are never read in, so every name still ends
    // inside its field whatever the file holds.
    for (size_t i = 0; i < nameBytes; ++i) {
      table.highscoreNames[i / kStoredNameBytes][i % kStoredNameBytes] = names[i];
    }
  }

  // Scores: only the values the file holds whole replace the defaults.
  uint8_t scores[kScoresFileReadBytes];
  size_t scoreBytes = 0;
  if (readFile(folder / kScoresFile, scores, sizeof scores, scoreBytes)) {
    for (size_t i = 0; i + 4 <= scoreBytes; i += 4) {
      table.highscoreScores[i / 4] = readLe32Signed(scores + i);
    }
  }

  // Level: a damaged value must not start a game at a level that does not exist.
  uint8_t level[kLevelFileReadBytes];
  size_t levelBytes = 0;
  if (readFile(folder / kLevelFile, level, sizeof level, levelBytes) &&
      levelBytes == sizeof level) {
    const int32_t value = readLe32Signed(level);
    world.highestLevel = value >= 0 && value <= kLastLevel ? value : 0;
  }
}

bool saveHighscores(const WorldState& world, const std::filesystem::path& folder) {
  const HighscoreTable& table = world.highscores;
  uint8_t names[kHighscoreEntries * kStoredNameBytes];
  for (size_t i = 0; i < kHighscoreEntries; ++i) {
    std::memcpy(names + i * kStoredNameBytes, table.highscoreNames[i], kStoredNameBytes);
  }
  uint8_t scores[kHighscoreEntries * 4];
  for (size_t i = 0; i < kHighscoreEntries; ++i)
    writeLe32(scores + 4 * i, static_cast<uint32_t>(table.highscoreScores[i]));
  uint8_t level[4];
  writeLe32(level, static_cast<uint32_t>(world.level));

  // The names and the scores only make sense together.
  const SetFile files[] = {{kNamesFile, names}, {kScoresFile, scores}, {kLevelFile, level}};
  return replaceFileSet(folder, kCommitRecord, files);
}

}  // namespace vel
