// Keys in the three modes, the accelerators and the menu commands, driven
// through the real message loop.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/headless_run.h"
#include "persist/highscores.h"

namespace vel::test {
namespace {

TEST(Keys, SpaceStartsAGameFacingTheWayTheLastArrowPointed) {
  struct Case {
    const char* script;
    uint8_t facingRight;
  };
  const Case cases[] = {
      {"1 down space", 0},
      {"1 down right\n1 up right\n1 down space", 1},
      {"1 down right\n1 down left\n1 down space", 0},
  };
  for (const Case& c : cases) {
    HeadlessRun run;
    EXPECT_EQ(run.run(c.script, 1), 0);
    EXPECT_EQ(run.world().onTitleScreen, 0) << c.script;
    EXPECT_EQ(run.world().facingRight, c.facingRight) << c.script;
    EXPECT_EQ(run.world().swimDx, 0) << c.script;  // the level setup stops the fish
    EXPECT_EQ(run.world().introTimer, 4999) << c.script;
  }
}

TEST(Keys, UpAndDownChooseTheStartLevelUpToTheLastGamesLevel) {
  HeadlessRun run;
  {
    std::ofstream out(run.dir() / "Level.sav", std::ios::binary);
    out.write("\x03\0\0\0", 4);
  }
  EXPECT_EQ(run.run("1 down up\n1 down up\n2 down up\n2 down up\n3 down up\n4 down down\n"
                    "5 down space",
                    5),
            0);
  EXPECT_EQ(run.world().startLevel, 2);
  EXPECT_EQ(run.world().level, 2);
  // A game begun above the first level greets the player with effect 7.
  EXPECT_EQ(run.frameSounds[5], std::vector<int>{7});
}

TEST(Keys, WithoutASavedLevelTheStartLevelStaysAtTheFirst) {
  HeadlessRun run;
  EXPECT_EQ(run.run("1 down up\n2 down down\n3 down space", 3), 0);
  EXPECT_EQ(run.world().startLevel, 0);
  EXPECT_EQ(run.world().level, 0);
}

TEST(Keys, ArrowsSteerAndReleasingEitherKeyOfAPairStopsThatAxis) {
  HeadlessRun run;
  EXPECT_EQ(run.run("1 down space\n2 down right\n2 down down\n3 down left\n4 up right", 4), 0);
  EXPECT_EQ(run.world().swimDx, 0);
  EXPECT_EQ(run.world().swimDy, 2);
  EXPECT_EQ(run.world().facingRight, 0);
}

TEST(Keys, ArrowsDoNothingWhileStunned) {
  HeadlessRun run;
  run.poke = [](int64_t frame, WorldState& w) {
    if (frame != 1) return;
    w.stunned = 1;
    w.stunTimer = 90;
    w.swimDy = 6;
  };
  EXPECT_EQ(run.run("1 down space\n2 down right\n3 up down", 3), 0);
  EXPECT_EQ(run.world().swimDx, 0);
  EXPECT_EQ(run.world().facingRight, 0);
  EXPECT_EQ(run.world().swimDy, 6);  // still sinking
}

TEST(Keys, F5AndTheSoundCommandToggleTheSwitchAndItsMark) {
  HeadlessRun run;
  EXPECT_EQ(run.run("1 down f5\n2 command 40028\n3 command 40028\n3 down ctrl\n3 down t\n"
                    "3 command 40026\n3 command 40027\n3 command 40029",
                    3),
            0);
  EXPECT_EQ(run.program->soundBank.soundOn, 0);
  EXPECT_FALSE(run.program->windows.menuItemChecked(cmd::kSound));
}

TEST(Keys, EscapeEndsTheProgramAndNothingAfterItRuns) {
  HeadlessRun run;
  EXPECT_EQ(run.run("2 down escape\n2 down space\n5 down space", 9), 0);
  EXPECT_EQ(run.framesRun, 2);  // the start-up frame and frame 1
  EXPECT_EQ(run.world().onTitleScreen, 1);
}

TEST(Keys, EscapeAndF5ActWhateverModifierIsHeld) {
  HeadlessRun run;
  EXPECT_EQ(run.run("1 down ctrl\n1 down shift\n1 down f5\n2 down escape", 9), 0);
  EXPECT_EQ(run.program->soundBank.soundOn, 0);
  EXPECT_EQ(run.framesRun, 2);
}

// A game that ends with a qualifying score asks for a name: every key above
// 0x40 is a letter, and the seventh letter or Enter ends the entry.
class NameEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game started in frame 1 ends in frame 2 with 35 points.
    run.poke = [](int64_t frame, WorldState& w) {
      if (frame != 1) return;
      w.energy = -1;
      w.score = 35;
    };
  }
  HeadlessRun run;
};

TEST_F(NameEntry, SevenLettersEndTheEntryAndTheTableIsSaved) {
  EXPECT_EQ(run.run("1 down space\n3 down v\n3 down e\n3 down l\n3 down f\n3 down 0x70\n"
                    "3 down 2\n3 down s\n3 down h\n3 down i\n3 down space",
                    3),
            0);
  // The digit stored nothing; F1 (0x70) counts as a letter; the eighth key is
  // back in title mode, and Space there starts the next game.
  const uint8_t expected[9] = {'V', 'E', 'L', 'F', 0x70, 'S', 'H', 0, 0};
  EXPECT_EQ(std::memcmp(run.world().highscores.highscoreNames[7], expected, 9), 0);
  EXPECT_EQ(run.world().highscores.highscoreScores[7], 35);
  EXPECT_EQ(run.world().enteringName, 0);
  EXPECT_EQ(run.world().onTitleScreen, 0);
  EXPECT_EQ(std::filesystem::file_size(run.dir() / "HighscoreNames.sav"), 72u);
  EXPECT_EQ(std::filesystem::file_size(run.dir() / "Highscore.sav"), 32u);
  EXPECT_EQ(std::filesystem::file_size(run.dir() / "Level.sav"), 4u);
}

TEST_F(NameEntry, TheTableGoesToTheSaveFolder) {
  run.saveFolder = run.dir() / "saves";
  std::filesystem::create_directory(run.saveFolder);
  EXPECT_EQ(run.run("1 down space\n3 down enter", 3), 0);
  EXPECT_EQ(std::filesystem::file_size(run.saveFolder / "Highscore.sav"), 32u);
  EXPECT_FALSE(std::filesystem::exists(run.dir() / "Highscore.sav"));
  EXPECT_TRUE(run.windows.boxes.empty());
}

TEST_F(NameEntry, AFailedSaveIsReportedAndTheGameGoesOn) {
  // A save folder that is not there stands for any folder that cannot be
  // written to (a read-only one is tried by the installed-package test).
  // The box names the folder: a game started from the menu has no standard
  // error to read.
  run.saveFolder = run.dir() / "missing";
  EXPECT_EQ(run.run("1 down space\n3 down enter\n4 down space", 6), 0);
  ASSERT_EQ(run.windows.boxes.size(), 1u);
  EXPECT_EQ(run.windows.boxes[0],
            "Vel-Fehlermeldung|Fehler beim Speichern der Highscores\n" + run.saveFolder.string());
  EXPECT_EQ(run.world().highscores.highscoreScores[7], 35);  // still in the table
  EXPECT_EQ(run.world().onTitleScreen, 0);                   // and the next game started
  EXPECT_EQ(run.framesRun, 7);
  EXPECT_FALSE(std::filesystem::exists(run.saveFolder));
}

TEST_F(NameEntry, WithNoSaveFolderNothingIsWrittenAnywhere) {
  run.savesKept = false;
  std::ofstream(run.dir() / "Level.sav", std::ios::binary).write("\3\0\0\0", 4);
  EXPECT_EQ(run.run("1 down space\n3 down enter", 3), 0);
  EXPECT_EQ(run.world().highestLevel, 0);  // not read from the working directory
  ASSERT_EQ(run.windows.boxes.size(), 1u);
  EXPECT_EQ(run.windows.boxes[0], "Vel-Fehlermeldung|Fehler beim Speichern der Highscores");
  EXPECT_FALSE(std::filesystem::exists(run.dir() / "Highscore.sav"));
}

TEST_F(NameEntry, EnterFirstStoresSevenBlanksAndEscapeIsNeverALetter) {
  EXPECT_EQ(run.run("1 down space\n3 down f5\n3 down enter\n4 down escape", 9), 0);
  const uint8_t expected[9] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', 0, 0};
  EXPECT_EQ(std::memcmp(run.world().highscores.highscoreNames[7], expected, 9), 0);
  EXPECT_EQ(run.program->soundBank.soundOn, 0);
  EXPECT_EQ(run.framesRun, 4);
}

TEST_F(NameEntry, ArrowsAndSpaceDoNothingWhileTheNameIsTyped) {
  EXPECT_EQ(run.run("1 down space\n3 down space\n3 down up\n3 down 0x25", 3), 0);
  EXPECT_EQ(run.world().enteringName, 1);
  EXPECT_EQ(run.world().onTitleScreen, 1);
  EXPECT_EQ(run.world().nameLength, 0);  // Space, Up and Left are not above 0x40
  EXPECT_EQ(run.world().nameBuffer[0], ' ');
}

}  // namespace
}  // namespace vel::test
