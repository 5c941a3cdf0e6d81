#include "persist/highscores.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vel {
namespace {

constexpr const char* kNamesFile = "HighscoreNames.sav";
constexpr const char* kScoresFile = "Highscore.sav";
constexpr const char* kLevelFile = "Level.sav";

int32_t readLe32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

void writeLe32(uint8_t* p, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads up to `size` bytes into `buffer` and stores how many the file held.
// False when the file cannot be opened.
bool readFile(const std::filesystem::path& path, uint8_t* buffer, size_t size, size_t& got) {
  std::FILE* file = std::fopen(path.string().c_str(), "rb");
  if (file == nullptr) return false;
  got = std::fread(buffer, 1, size, file);
  std::fclose(file);
  return true;
}

// Pushes the file's bytes to the disk, so that the rename below can never
// become durable before the contents it points at.
bool syncToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#if defined(_WIN32)
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

// Writes the whole file beside its final name and renames it into place, so
// a crash or a full disk leaves either the old file or the new one.
bool writeFileAtomically(const std::filesystem::path& path, const uint8_t* bytes, size_t size) {
  const std::string temporary = path.string() + ".tmp";
  // A temporary left by an interrupted save is stale; it must not block this one.
  std::remove(temporary.c_str());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  const bool synced = written && syncToDisk(file);
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  // Unlike std::rename, this replaces an existing target on every platform.
  if (written && synced && closed) std::filesystem::rename(temporary, path, error);
  if (!written || !synced || !closed || error) {
    std::remove(temporary.c_str());
    return false;
  }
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
    // A score of 0 keeps the name the position held, which now stands twice.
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

  // Names: record by record; a short file fills the records it reaches.
  uint8_t names[kHighscoreEntries * kStoredNameBytes];
  size_t nameBytes = 0;
  if (readFile(folder / kNamesFile, names, sizeof names, nameBytes)) {
    // Bytes 9 and 10 of a field are never read in, so every name still ends
    // inside its field whatever the file holds.
    for (size_t i = 0; i < nameBytes; ++i) {
      table.highscoreNames[i / kStoredNameBytes][i % kStoredNameBytes] = names[i];
    }
  }

  // Scores: only the values the file holds whole replace the defaults.
  uint8_t scores[kHighscoreEntries * 4];
  size_t scoreBytes = 0;
  if (readFile(folder / kScoresFile, scores, sizeof scores, scoreBytes)) {
    for (size_t i = 0; i + 4 <= scoreBytes; i += 4) {
      table.highscoreScores[i / 4] = readLe32(scores + i);
    }
  }

  // Level: a damaged value must not start a game at a level that does not exist.
  uint8_t level[4];
  size_t levelBytes = 0;
  if (readFile(folder / kLevelFile, level, sizeof level, levelBytes) &&
      levelBytes == sizeof level) {
    const int32_t value = readLe32(level);
    world.highestLevel = value >= 0 && value <= kLastLevel ? value : 0;
  }
}

bool saveHighscores(const WorldState& world, const std::filesystem::path& folder) {
  const HighscoreTable& table = world.highscores;
  uint8_t names[kHighscoreEntries * kStoredNameBytes];
  for (int i = 0; i < kHighscoreEntries; ++i) {
    std::memcpy(names + i * kStoredNameBytes, table.highscoreNames[i], kStoredNameBytes);
  }
  bool saved = writeFileAtomically(folder / kNamesFile, names, sizeof names);

  uint8_t scores[kHighscoreEntries * 4];
  for (int i = 0; i < kHighscoreEntries; ++i) writeLe32(scores + 4 * i, table.highscoreScores[i]);
  saved = writeFileAtomically(folder / kScoresFile, scores, sizeof scores) && saved;

  uint8_t level[4];
  writeLe32(level, world.level);
  saved = writeFileAtomically(folder / kLevelFile, level, sizeof level) && saved;
  return saved;
}

}  // namespace vel
