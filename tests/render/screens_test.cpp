// Drawing the screens: the playing HUD, level texts, the victory and the
// title with its highscores and name prompt.
#include <cstring>
#include <string>

#include "render/render_fixture.h"
#include "render/story_texts.h"

namespace vel::test {
namespace {

// Each story line starts at x 74, the first at the level's top, and each next line is 16 pixels
// lower.
std::vector<std::string> storyWriting(int32_t level) {
  std::vector<std::string> out;
  int32_t y = kStories[level].top;
  for (const char* line : kStories[level].lines) {
    out.push_back("74," + std::to_string(y) + ":" + line);
    y += 16;
  }
  return out;
}

// Takes the left list by value so that both operands stay usable in the expectations below.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 40000 and -1 are outside what drawNumber accepts (0..32767), so no digits follow "Energie :" or
// "Punkte :" in those frames. Numbers end on fixed cells: energy 1000 starts at 152 and ends at
// 200, score 7 sits at 624, and eggs left end at 320, so 10 starts at 304.
TEST_F(RenderTest, PlayingHud) {
  w.energy = 1000;
  w.score = 40000;  // beyond what a number can show
  w.eggsLeft = 10;
  w.eggLostTimer = 1;
  renderer.drawHud();
  EXPECT_EQ(writing(), (std::vector<std::string>{
                           "140,232:Du hast ein Ei verloren!", "0,0:Energie :", "152,0:1000",
                           "440,0:Punkte :", "0,464:restliche Eier :", "304,464:10"}));

  recorder.blits.clear();
  w.energy = -1;
  w.score = 7;
  w.eggsLeft = 0;
  w.eggLostTimer = 0;
  renderer.drawHud();
  EXPECT_EQ(writing(), (std::vector<std::string>{"0,0:Energie :", "440,0:Punkte :", "624,0:7",
                                                 "0,464:restliche Eier :", "320,464:0"}));
}

// While introTimer runs in level 0, only the story is written, and the HUD, the egg-lost message
// and eggsSaved are all left out.
TEST_F(RenderTest, FirstLevelIntroIsTheStoryAlone) {
  w.introTimer = 5000;
  w.eggLostTimer = 30;  // no HUD and no egg-lost message over the intro
  w.eggsSaved = 4;
  renderer.drawHud();
  EXPECT_EQ(writing(), storyWriting(0));
  EXPECT_EQ(writing().front(), "74,64:Ein b=ser Raubfisch  hat alle");
}

// The heading shows the level number at 264 and the saved eggs end at 320. Level 3's story follows
// from its top of 196.
TEST_F(RenderTest, LaterLevelIntroNamesTheLevelJustCompleted) {
  w.introTimer = 2;
  w.level = 3;
  w.eggsSaved = 7;
  renderer.drawHud();
  EXPECT_EQ(writing(), (std::vector<std::string>{"168,64:LEVEL   GESCHAFFT !", "264,64:3",
                                                 "200,128:Gerettete Eier :", "320,154:7"} +
                        storyWriting(3)));
  EXPECT_EQ(writing().back(), "74,340:Viel Gl>ck !                 ");
}

// With victoryTimer running, the victory line takes the story's place, and the level number comes
// last as level + 1, here 8.
TEST_F(RenderTest, VictoryIntroReplacesTheLastStory) {
  w.introTimer = 100;
  w.level = 7;
  w.victoryTimer = 300;
  w.eggsSaved = 10;
  renderer.drawHud();
  EXPECT_EQ(writing(), (std::vector<std::string>{
                           "168,64:LEVEL   GESCHAFFT !", "200,128:Gerettete Eier :", "304,154:10",
                           "92,232:Du hast das Spiel gewonnen!", "264,64:8"}));

  // Once the victory has run out the last level tells its story as usual.
  recorder.blits.clear();
  w.victoryTimer = 0;
  renderer.drawHud();
  EXPECT_EQ(writing(), (std::vector<std::string>{"168,64:LEVEL   GESCHAFFT !", "264,64:7",
                                                 "200,128:Gerettete Eier :", "304,154:10"} +
                        storyWriting(7)));
}

// Every story line is 29 characters except one of 30. Level 0 starts at y 64 and every other level
// at y 196.
TEST_F(RenderTest, StoryTables) {
  const int32_t lineCounts[8] = {14, 10, 11, 10, 10, 10, 10, 10};
  int longLines = 0;
  for (int32_t level = 0; level < 8; ++level) {
    EXPECT_EQ(kStories[level].top, level == 0 ? 64 : 196);
    EXPECT_EQ(static_cast<int32_t>(kStories[level].lines.size()), lineCounts[level]);
    for (const char* line : kStories[level].lines) {
      const size_t length = std::strlen(line);
      if (length == 30) {
        ++longLines;
        EXPECT_STREQ(line, "Fische und Schildkr=ten herum.");
      } else {
        EXPECT_EQ(length, 29u) << '"' << line << '"';
      }
    }
  }
  EXPECT_EQ(longLines, 1);

  // A blank story line is 29 spaces, the same length as the others.
  const std::string blank(29, ' ');
  EXPECT_EQ(kStories[0].lines[3], blank);
  EXPECT_STREQ(kStories[0].lines[10], "sammenzusto&en ,   denn  dann");
  EXPECT_STREQ(kStories[1].lines[9], "deren Fische fliehen dann.   ");
  EXPECT_STREQ(kStories[2].lines[10], "andere Fische bet<uben.      ");
  EXPECT_STREQ(kStories[3].lines[5], "Weg,den Du zur Rettung Deiner");
  EXPECT_STREQ(kStories[4].lines[1], "den vorangegengenen Gew<ssern");
  EXPECT_STREQ(kStories[5].lines[9], "Habe trozdem guten Mut!      ");
  EXPECT_STREQ(kStories[6].lines[0], "Kaum  ein Reradevuve hat sich");
  EXPECT_STREQ(kStories[7].lines[9], "Rette die Eier und >berlebe !");
  EXPECT_EQ(kStories[7].lines[8], blank);
}

// The rank goes at x 200, the name at 224, and the score is right-aligned so that its last digit
// is at 440: four digits start at 440 - 48 = 392. Rows are 16 apart from y 192, and the picture
// shows as "[Titelbild]" because it is not a font blit.
std::vector<std::string> highscoreList(const WorldState& w) {
  std::vector<std::string> out = {"[Titelbild]", "240,164:HIGHSCORES"};
  for (int r = 0; r < kHighscoreEntries; ++r) {
    const std::string y = std::to_string(192 + 16 * r);
    const std::string score = std::to_string(w.highscores.highscoreScores[r]);
    const int32_t scoreX = 440 - 16 * static_cast<int32_t>(score.size() - 1);
    out.push_back("200," + y + ":" + std::to_string(r + 1) + ".");
    // The names are stored as bytes and are read here as NUL-terminated C strings.
    out.push_back("224," + y + ":" + reinterpret_cast<const char*>(w.highscores.highscoreNames[r]));
    out.push_back(std::to_string(scoreX) + "," + y + ":" + score);
  }
  return out;
}

// With highestLevel 3 the start line changes to "Startlevel :" and shows startLevel + 1, here 2,
// at x 440.
TEST_F(RenderTest, TitleWithTheHighscoreList) {
  renderer.drawTitleScreen(decideTitleFrame(game));
  EXPECT_EQ(writing(), highscoreList(w) + std::vector<std::string>{"200,336:Start: Leertaste"});
  EXPECT_EQ(writing()[3], "224,192:Quibo     ");
  EXPECT_EQ(describe(recorder.blits[0]), "Titelbild[0,0,640,480]@0,0");

  recorder.blits.clear();
  w.highestLevel = 3;
  w.startLevel = 1;
  renderer.drawTitleScreen(decideTitleFrame(game));
  const std::vector<std::string> startLine = {"200,336:Startlevel :", "440,336:2"};
  EXPECT_EQ(writing(), highscoreList(w) + startLine);
}

// A score equal to the last entry qualifies. The prompt is written at x 232, with the entered
// bytes above a line of 7 dashes, and enteringName stays 1.
TEST_F(RenderTest, TitleAsksForTheNameOfAQualifyingScore) {
  w.enteringName = 1;
  w.score = w.highscores.highscoreScores[7];  // equal to the last entry qualifies
  std::memcpy(w.nameBuffer, "ABC\0\0\0\0\0", kNameBufferBytes);
  renderer.drawTitleScreen(decideTitleFrame(game));
  EXPECT_EQ(writing(),
            (std::vector<std::string>{"[Titelbild]", "232,196:Bitte gebe", "232,212:Deinen Namen",
                                      "232,228:ein!", "232,256:(Maximal", "232,272:7 Buch-",
                                      "232,288:staben)", "232,320:ABC", "232,336:-------"}));
  EXPECT_EQ(w.enteringName, 1);
}

// One point short, the frame shows only the picture and leaves score and enteringName at 0. The
// frame after that shows the ordinary list.
TEST_F(RenderTest, ScoreBelowTheLastEntryShowsTheTitlePictureAlone) {
  w.enteringName = 1;
  w.score = w.highscores.highscoreScores[7] - 1;
  renderer.drawTitleScreen(decideTitleFrame(game));
  EXPECT_EQ(writing(), std::vector<std::string>{"[Titelbild]"});
  EXPECT_EQ(w.score, 0);
  EXPECT_EQ(w.enteringName, 0);

  recorder.blits.clear();
  renderer.drawTitleScreen(decideTitleFrame(game));
  EXPECT_EQ(writing(), highscoreList(w) + std::vector<std::string>{"200,336:Start: Leertaste"});
}

}  // namespace
}  // namespace vel::test
