// The highscore table's insert rule and the three save files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "game/world_state.h"

namespace vel {

// Qualifying score and typed name into the table; resets the score and the
// name entry. The name is the 9-byte name buffer, which is cleared.
void insertHighscore(WorldState& world, uint8_t* name);

// How many bytes of each save file start-up reads at most: whatever a longer
// file holds after them never reaches the game.
inline constexpr size_t kNamesFileReadBytes = size_t{kHighscoreEntries} * kStoredNameBytes;
inline constexpr size_t kScoresFileReadBytes = size_t{kHighscoreEntries} * 4;
inline constexpr size_t kLevelFileReadBytes = 4;
// The same by the file's name; 0 for a name that is not a save file.
constexpr size_t saveFileReadBytes(std::string_view name) {
  if (name == "HighscoreNames.sav") return kNamesFileReadBytes;
  if (name == "Highscore.sav") return kScoresFileReadBytes;
  if (name == "Level.sav") return kLevelFileReadBytes;
  return 0;
}

// Reads "HighscoreNames.sav", "Highscore.sav" and "Level.sav" from the
// folder (empty: the working directory); what a file does not supply keeps
// its value. A save that was stopped half way is first completed, when it
// had gone far enough to be decided, or else discarded.
void loadHighscores(WorldState& world, const std::filesystem::path& folder = {});
// Writes all three files as a set: true when every one was put in place
// whole. When one cannot be written whole, or a folder stands in its place,
// none is replaced and the result is false. A stop (a kill, a power cut) at
// any point leaves the whole old set or, after the next load, the whole new
// one.
bool saveHighscores(const WorldState& world, const std::filesystem::path& folder = {});

}  // namespace vel
