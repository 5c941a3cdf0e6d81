#include "persist/highscores.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/little_endian.h"
#include "platform/regular_file.h"

namespace vel {
namespace {

constexpr const char* kNamesFile = "HighscoreNames.sav";
constexpr const char* kScoresFile = "Highscore.sav";
constexpr const char* kLevelFile = "Level.sav";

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

struct PendingFile {
  std::string path;
  const uint8_t* bytes;
  size_t size;
};

std::string temporaryOf(const std::string& path) {
  return path + ".tmp";
}

// Writes the whole file beside its final name and pushes it to the disk.
bool writeAside(const PendingFile& file) {
  const std::string temporary = temporaryOf(file.path);
  // A temporary left by an interrupted save is stale; it must not block this one.
  std::remove(temporary.c_str());
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.bytes, 1, file.size, out) == file.size;
  const bool synced = written && syncToDisk(out);
  const bool closed = std::fclose(out) == 0;
  return written && synced && closed;
}

// A folder in a file's place would refuse the rename; anything else (a link,
// say) is replaced as it always was.
bool replaceable(const std::string& path) {
  std::error_code error;
  return !std::filesystem::is_directory(std::filesystem::symlink_status(path, error));
}

// The names and the scores only make sense together: every file is written
// whole beside its final name first, and only then are they renamed into
// place. Any failure before the renames leaves every old file as it was.
bool writeAllAtomically(const PendingFile* files, size_t count) {
  bool ready = true;
  for (size_t i = 0; i < count && ready; ++i) {
    ready = replaceable(files[i].path) && writeAside(files[i]);
  }
  if (ready) {
    for (size_t i = 0; i < count && ready; ++i) {
      std::error_code error;
      // Unlike std::rename, this replaces an existing target on every platform.
      std::filesystem::rename(temporaryOf(files[i].path), files[i].path, error);
      ready = !error;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const std::string temporary = temporaryOf(files[i].path);
    std::error_code error;
    // Only our own leftovers go: a folder of that name is not ours to delete.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(temporary, error))) {
      std::remove(temporary.c_str());
    }
  }
  return ready;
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
      table.highscoreScores[i / 4] = readLe32Signed(scores + i);
    }
  }

  // Level: a damaged value must not start a game at a level that does not exist.
  uint8_t level[4];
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

  const PendingFile files[] = {{(folder / kNamesFile).string(), names, sizeof names},
                               {(folder / kScoresFile).string(), scores, sizeof scores},
                               {(folder / kLevelFile).string(), level, sizeof level}};
  return writeAllAtomically(files, sizeof files / sizeof files[0]);
}

}  // namespace vel
