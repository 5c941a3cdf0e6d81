// The settings file: written readable, read back whole, and anything that
// is not entirely ours falls back to the defaults.
#include "app/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_support.h"

namespace vel {
namespace {

TEST(Settings, EveryChoiceSurvivesTheRoundTrip) {
  const Settings cases[] = {
      {},
      {false, 3, false},
      {true, 16, true},
      {false, 0, true},
  };
  test::ScratchDir dir(false);
  for (const Settings& s : cases) {
    ASSERT_TRUE(saveSettings(dir / "settings.txt", s));
    EXPECT_EQ(loadSettings(dir / "settings.txt"), s) << formatSettings(s);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "settings.txt.tmp"));
}

TEST(Settings, TheFileIsPlainText) {
  EXPECT_EQ(formatSettings({false, 3, false}),
            "# Vel settings\nfullscreen = no\nscale = 3\nsound = off\n");
  EXPECT_EQ(formatSettings({}), "# Vel settings\nfullscreen = yes\nscale = auto\nsound = on\n");
}

TEST(Settings, HandEditsAreRead) {
  const Settings edited{false, 2, true};
  EXPECT_EQ(parseSettings("fullscreen=no\r\n  scale =2  \n\n# note\nsound= on"), edited);
  // A key left out keeps its default.
  EXPECT_EQ(parseSettings("scale = 4\n"), (Settings{true, 4, true}));
}

TEST(Settings, ADamagedOrForeignFileGivesTheDefaults) {
  const std::string damaged[] = {
      "fullscreen = no\nscale = 3\nsound = maybe\n",
      "fullscreen = no\nscale = 0\n",
      "fullscreen = no\nscale = 17\n",
      "fullscreen = no\nscale = -1\n",
      "fullscreen = no\nscale = 99999999999999999999\n",
      "fullscreen = no\nwindow 3\n",
      "fullscreen = no\ncolour = blue\n",
      "fullscreen = no\nfullscreen = \n",
      std::string("fullscreen = no\n\0\xff\x01scale=2", 24),
      "[Desktop Entry]\nName=Something else\n",
      "\x89PNG\r\n\x1a\n",
  };
  for (const std::string& text : damaged) {
    EXPECT_EQ(parseSettings(text), Settings{}) << text;
  }
}

TEST(Settings, AMissingHugeOrUnreadableFileGivesTheDefaults) {
  test::ScratchDir dir(false);
  EXPECT_EQ(loadSettings(dir / "none.txt"), Settings{});
  std::filesystem::create_directory(dir / "folder.txt");
  EXPECT_EQ(loadSettings(dir / "folder.txt"), Settings{});
  // A valid start followed by far more than the file ever holds.
  std::ofstream(dir / "big.txt") << "fullscreen = no\n" << std::string(100000, '#');
  EXPECT_EQ(loadSettings(dir / "big.txt"), Settings{});
}

TEST(Settings, AFailedWriteKeepsTheOldFile) {
  test::ScratchDir dir(false);
  ASSERT_TRUE(saveSettings(dir / "settings.txt", {false, 2, false}));
  // The temporary cannot be made: its name is taken by a folder with files.
  std::filesystem::create_directories(dir / "settings.txt.tmp" / "x");
  EXPECT_FALSE(saveSettings(dir / "settings.txt", {true, 5, true}));
  EXPECT_EQ(loadSettings(dir / "settings.txt"), (Settings{false, 2, false}));
  EXPECT_FALSE(saveSettings(dir / "missing" / "settings.txt", {}));
}

}  // namespace
}  // namespace vel
