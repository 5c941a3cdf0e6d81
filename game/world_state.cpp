// The world's starting state and the default highscore table.
#include "game/world_state.h"

#include <cstring>

namespace vel {

HighscoreTable defaultHighscores() {
  static constexpr const char* kNames[kHighscoreEntries] = {"Quibo",   "Zant", "Quibo",   "Zant",
                                                            "Haskonn", "Zant", "Haskonn", "Fenju"};
  static constexpr int32_t kScores[kHighscoreEntries] = {500, 400, 300, 200, 150, 100, 60, 30};
  HighscoreTable table{};
  for (int i = 0; i < kHighscoreEntries; ++i) {
    // Each name is padded with blanks to ten characters and closed by a zero.
    std::memset(table.highscoreNames[i], ' ', kNameFieldBytes - 1);
    table.highscoreNames[i][kNameFieldBytes - 1] = 0;
    std::memcpy(table.highscoreNames[i], kNames[i], std::strlen(kNames[i]));
    table.highscoreScores[i] = kScores[i];
  }
  return table;
}

WorldState::WorldState() : highscores(defaultHighscores()) {
  // A program starts on the title, with a blank name of seven characters.
  onTitleScreen = 1;
  std::memset(nameBuffer, ' ', kNameLetters);
}

}  // namespace vel
