// Start-up and its two failure paths, and the loop's handling of the display.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/headless_run.h"

namespace vel::test {
namespace {

void writeLevelFile(const std::filesystem::path& file, int32_t level) {
  std::ofstream out(file, std::ios::binary);
  const char bytes[4] = {static_cast<char>(level), 0, 0, 0};
  out.write(bytes, 4);
}

TEST(Startup, RunsTheTitleFrameAndEndsWithExitCodeZeroWhenClosed) {
  HeadlessRun run;
  EXPECT_EQ(run.run("", 3), 0);
  EXPECT_EQ(run.framesRun, 4);  // the start-up frame and frames 1 to 3
  EXPECT_EQ(run.world().onTitleScreen, 1);
  EXPECT_TRUE(run.program->windows.menuItemChecked(cmd::kSound));
  EXPECT_TRUE(run.windows.boxes.empty());
  // The start-up level draws 682 numbers; the title frames draw none.
  Rng fresh;
  for (int i = 0; i < 682; ++i) fresh.next();
  EXPECT_EQ(run.program->game.rng.state(), fresh.state());
}

TEST(Startup, WithoutASoundDeviceShowsTheSoundBoxBeforeReadingSaveFiles) {
  HeadlessRun run;
  writeLevelFile(run.dir() / "Level.sav", 3);
  run.sound.failInitialize = true;
  EXPECT_EQ(run.run("", 3), 1);
  ASSERT_EQ(run.windows.boxes.size(), 1u);
  EXPECT_EQ(run.windows.boxes[0], "Vel-Fehlermeldung|Fehler beim Initialisieren der Sounds");
  EXPECT_EQ(run.world().highestLevel, 0);  // the save files were never read
  EXPECT_FALSE(run.presenter.opened);      // nor was the screen taken
  EXPECT_EQ(run.framesRun, 0);
}

TEST(Startup, AMissingSoundFileEndsAfterTheEffectsBeforeIt) {
  HeadlessRun run;
  std::filesystem::remove(run.dir() / "Sounds/Bells.wav");
  EXPECT_EQ(run.run("", 3), 1);
  ASSERT_EQ(run.windows.boxes.size(), 1u);
  EXPECT_EQ(run.windows.boxes[0], "Vel-Fehlermeldung|Fehler beim Initialisieren der Sounds");
  EXPECT_EQ(run.program->soundBank.loadedCount(), 9);
  EXPECT_EQ(run.framesRun, 0);
}

// A player who switched the sound off needs neither a sound device nor the
// sound files: the game starts silent and says why on standard error.
TEST(Startup, WithTheSoundOffNoSoundIsNeeded) {
  struct Case {
    const char* name;
    bool failDevice;
    const char* removed;
    const char* says;
  };
  const Case cases[] = {
      {"no device", true, "", "no sound device could be opened"},
      {"a missing sound file", false, "Sounds/Bells.wav", "cannot load Sounds/Bells.wav from "},
      {"no sound files at all", false, "Sounds", "cannot load Sounds/Ei.wav from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessRun run;
    run.soundOff = true;
    run.dataFolder = run.dir().path();
    run.sound.failInitialize = c.failDevice;
    if (*c.removed != '\0') std::filesystem::remove_all(run.dir() / c.removed);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.run("1 down f5\n2 down space", 3), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(run.windows.boxes.empty());
    EXPECT_EQ(run.framesRun, 4);
    EXPECT_EQ(run.program->soundBank.loadedCount(), 0);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    if (*c.removed != '\0') {
      EXPECT_NE(said.find(run.dir().path().string()), std::string::npos) << said;
    }
    // F5 switches the sound on, and there is nothing to hear.
    for (const auto& sounds : run.frameSounds) EXPECT_TRUE(sounds.empty());
  }
}

// A failed load names the file and the folder it was looked for in.
TEST(Startup, AFailedLoadNamesTheFolderOnStandardError) {
  struct Case {
    const char* removed;
    const char* says;
  };
  const Case cases[] = {
      {"Sounds/Juhu.wav", "Vel: cannot load Sounds/Juhu.wav from "},
      {"Graphics/Kies.bmp", "Vel: cannot load Graphics/Kies.bmp from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    HeadlessRun run;
    run.dataFolder = run.dir().path();
    std::filesystem::remove(run.dir() / c.removed);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run.run("", 3), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(0, said.find('\n') + 1), c.says + run.dir().path().string() + "\n");
    EXPECT_EQ(run.windows.boxes.size(), 1u);
  }
}

TEST(Startup, AMissingPictureEndsWithTheGraphicsBoxAfterThePicturesBeforeIt) {
  HeadlessRun run;
  writeLevelFile(run.dir() / "Level.sav", 3);
  std::filesystem::remove(run.dir() / "Graphics/Kies.bmp");
  EXPECT_EQ(run.run("", 3), 1);
  ASSERT_EQ(run.windows.boxes.size(), 1u);
  EXPECT_EQ(run.windows.boxes[0], "VEL-Fehlermeldung|Fehler beim Initialisieren der Grafik");
  EXPECT_EQ(run.program->gameDisplay.loadedCount(), 13);
  EXPECT_NE(run.program->gameDisplay.surface(Slot::Titelbild), nullptr);
  EXPECT_NE(run.program->gameDisplay.surface(Slot::Zeichensatz), nullptr);
  EXPECT_EQ(run.world().highestLevel, 3);  // read before the display was made
  EXPECT_EQ(run.framesRun, 0);
}

TEST(Startup, APictureClaimingHugeDimensionsFailsLikeAnUnreadableOne) {
  HeadlessRun run;
  // A 54-byte header that asks for 60000 x 60000 pixels.
  unsigned char header[54] = {'B', 'M'};
  header[14] = 40;
  header[18] = 0x60;
  header[19] = 0xEA;
  header[22] = 0x60;
  header[23] = 0xEA;
  header[26] = 1;
  header[28] = 24;
  std::ofstream(run.dir() / "Graphics/Titelbild.bmp", std::ios::binary)
      .write(reinterpret_cast<const char*>(header), sizeof header);
  EXPECT_EQ(run.run("", 3), 1);
  ASSERT_EQ(run.windows.boxes.size(), 1u);
  EXPECT_EQ(run.program->gameDisplay.loadedCount(), 0);
}

// A FIFO in place of a picture or a sound would block start-up for ever in
// the read; a folder is no file either. Both fail like an unreadable file.
TEST(Startup, APictureOrSoundThatIsNotARegularFileShowsItsBox) {
  struct Case {
    const char* file;
    bool fifo;
    const char* box;
    int soundsLoaded;
    int picturesLoaded;
  };
  const char* const kSoundBox = "Vel-Fehlermeldung|Fehler beim Initialisieren der Sounds";
  const char* const kPictureBox = "VEL-Fehlermeldung|Fehler beim Initialisieren der Grafik";
  const Case cases[] = {
      {"Sounds/Bells.wav", true, kSoundBox, 9, 0},
      {"Sounds/Ei.wav", false, kSoundBox, 0, 0},
      {"Graphics/Kies.bmp", true, kPictureBox, 10, 13},
      {"Graphics/Titelbild.bmp", false, kPictureBox, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fifo ? "a FIFO as " : "a folder as ") + c.file);
    HeadlessRun run;
    if (c.fifo) {
      makeFifo(run.dir() / c.file);
    } else {
      std::filesystem::remove(run.dir() / c.file);
      std::filesystem::create_directory(run.dir() / c.file);
    }
    HangGuard guard(30);
    EXPECT_EQ(run.run("", 3), 1);
    ASSERT_EQ(run.windows.boxes.size(), 1u);
    EXPECT_EQ(run.windows.boxes[0], c.box);
    EXPECT_EQ(run.program->soundBank.loadedCount(), c.soundsLoaded);
    EXPECT_EQ(run.program->gameDisplay.loadedCount(), c.picturesLoaded);
    EXPECT_EQ(run.framesRun, 0);
  }
}

TEST(Startup, APictureOfAnySizeIsScaledToItsSlot) {
  HeadlessRun run;
  std::filesystem::copy_file(run.dir() / "Graphics/Titelbild.bmp", run.dir() / "Graphics/Ei.bmp",
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(run.run("", 1), 0);
  const Surface* egg = run.program->gameDisplay.surface(Slot::Ei);
  ASSERT_NE(egg, nullptr);
  EXPECT_EQ(egg->width(), 7);
  EXPECT_EQ(egg->height(), 7);
}

TEST(Loop, IdlePathSleepsRecoversAndReplaysEffectOneAfterItsFrames) {
  HeadlessRun run;
  // Minimised, no paint message comes, so the idle path runs. It sees in turn:
  // another owner of the screen, a lost mode, some other failure, then success.
  run.windows.minimisedFlag = true;
  run.presenter.pendingLevels = {kExclusiveModeAlreadySet, kWrongMode, kFail};
  EXPECT_EQ(run.run("", 3), 0);
  EXPECT_EQ(run.windows.sleptMs, 10u);
  // Start-up loaded 41 pictures, the recovery another 41.
  EXPECT_EQ(run.picturesDecoded, 2 * 41);
  ASSERT_EQ(run.framesRun, 4);
  // Frame 1 came from the recovery's posted paint message: no effect after it.
  // Frames 2 and 3 ran from the idle path, each followed by effect 1, which
  // counts towards the frame after it.
  EXPECT_TRUE(run.frameSounds[1].empty());
  EXPECT_TRUE(run.frameSounds[2].empty());
  EXPECT_EQ(run.frameSounds[3], std::vector<int>{1});
  EXPECT_EQ(run.sound.started, std::vector<int>{1});
}

}  // namespace
}  // namespace vel::test
