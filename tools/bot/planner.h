// The long run's bot: it plays the game on the headless platform, looks at
// the world after every frame and decides the keys of the next one, the way
// a player at a keyboard would: held arrows repeat their key-down every few
// frames, letters and Space are short taps.
//
// The run is planned to cover a lot of the game: a game started at the last
// level and played to the victory (when "Level.sav" offers it), a game
// climbing from the first level to the fourth and then lost on purpose, a
// game lost at once with no points, and free games until the frames run out.
// The program is never closed: the script ends with the game still running.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vel {

struct LongRunSummary {
  int games = 0;
  int gameOvers = 0;
  int victories = 0;
  int nameEntries = 0;
  int unqualified = 0;
  int32_t highestLevel = 0;
};

struct LongRun {
  // The script's lines: keys, and comments on what the bot saw.
  std::vector<std::string> lines;
  LongRunSummary summary;
};

// Plays `frames` frames in the working directory, which holds Graphics/,
// Sounds/ and any save files. The same seed gives the same run.
LongRun playLongRun(uint32_t seed, int64_t frames);

// A table game: one game from a fresh start (no save files), played without
// drawing until its name has been typed (or the game ended with too few
// points) and a few frames on, then written as the demo the game would have
// recorded, end line and checksum included. The game climbs to a level
// chosen by the seed and is then lost; no file is needed or written.
struct TableGame {
  std::string demo;
  LongRunSummary summary;
};
TableGame playTableGame(uint32_t seed);

}  // namespace vel
