// What the player reads: the score line, the level intro with its story, the
// level-complete and victory messages, the highscore list and the name prompt.
#include <cstring>

#include "render/renderer.h"
#include "render/story_texts.h"

namespace vel {
namespace {

constexpr const char* kPlaceLabels[kHighscoreEntries] = {"1.", "2.", "3.", "4.",
                                                         "5.", "6.", "7.", "8."};

}  // namespace

void Renderer::drawHud() {
  if (game_.world.introTimer != 0) {
    drawIntro();
  } else {
    drawPlayingHud();
  }
}

void Renderer::drawPlayingHud() {
  const WorldState& w = game_.world;
  if (w.eggLostTimer != 0) drawText(140, 232, "Du hast ein Ei verloren!");
  drawText(0, 0, "Energie :");
  drawNumber(200, 0, w.energy);
  drawText(440, 0, "Punkte :");
  drawNumber(624, 0, w.score);
  drawText(0, 464, "restliche Eier :");
  drawNumber(320, 464, w.eggsLeft);
}

void Renderer::drawIntro() {
  const WorldState& w = game_.world;
  const bool victory = w.level == kLastLevel && w.victoryTimer != 0;
  if (w.level != 0) {
    drawText(168, 64, "LEVEL   GESCHAFFT !");
    // Kept: `level` is already the index of the new level, so its digit,
    // standing in the middle one of the three blanks, reads as the level just
    // completed.
    if (w.victoryTimer == 0) drawNumber(264, 64, w.level);
    drawText(200, 128, "Gerettete Eier :");
    drawNumber(320, 154, w.eggsSaved);
  }
  if (w.level >= 0 && w.level <= kLastLevel && !victory) {
    const Story& story = kStories[w.level];
    int32_t y = story.top;
    for (const char* line : story.lines) {
      drawText(kStoryX, y, line);
      y += kStoryLineHeight;
    }
  }
  if (victory) {
    drawText(92, 232, "Du hast das Spiel gewonnen!");
    drawNumber(264, 64, w.level + 1);
  }
}

void Renderer::drawTitleScreen(TitleFrame shows) {
  display_.blitSlot(Slot::Titelbild, 0, 0, nullptr);
  switch (shows) {
    case TitleFrame::NamePrompt:
      drawNamePrompt();
      break;
    case TitleFrame::HighscoreList:
      drawHighscoreList();
      break;
    case TitleFrame::Nothing:
      // A score that did not qualify leaves the title picture alone for a frame.
      break;
  }
}

void Renderer::drawHighscoreList() {
  const WorldState& w = game_.world;
  drawText(240, 164, "HIGHSCORES");
  for (int32_t r = 0; r < kHighscoreEntries; ++r) {
    const int32_t y = 192 + 16 * r;
    drawText(200, y, kPlaceLabels[r]);
    // The field ends in a zero byte that the table never overwrites; the
    // bounded copy keeps a damaged field from reading past it all the same.
    char name[kNameFieldBytes + 1] = {};
    std::memcpy(name, w.highscores.highscoreNames[r], kNameFieldBytes);
    drawText(224, y, name);
    drawNumber(440, y, w.highscores.highscoreScores[r]);
  }
  if (w.highestLevel != 0) {
    drawText(200, 336, "Startlevel :");
    drawNumber(440, 336, w.startLevel + 1);
  } else {
    drawText(200, 336, startHint);
  }
}

void Renderer::drawNamePrompt() {
  const WorldState& w = game_.world;
  drawText(232, 196, "Bitte gebe");
  drawText(232, 212, "Deinen Namen");
  drawText(232, 228, "ein!");
  drawText(232, 256, "(Maximal");
  drawText(232, 272, "7 Buch-");
  drawText(232, 288, "staben)");
  char name[kNameBufferBytes + 1] = {};
  std::memcpy(name, w.nameBuffer, kNameBufferBytes);
  drawText(232, 320, name);
  drawText(232, 336, "-------");
}

}  // namespace vel
