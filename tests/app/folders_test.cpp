// Where the pictures, sounds, saves and settings are found: portable when the
// data lies beside the program, installed otherwise.
#include "app/folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"

namespace vel {
namespace {

class FakeFolders : public SystemFolders {
 public:
  std::filesystem::path programFolder() override { return program; }
  std::filesystem::path userDataFolder() override {
    ++userAsked;
    return user;
  }
  std::filesystem::path program;
  std::filesystem::path user;
  int userAsked = 0;
};

void makeData(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Graphics");
  std::filesystem::create_directories(folder / "Sounds");
}

TEST(Folders, PortableOrInstalled) {
  // Folders, relative to a scratch root; "" for none.
  struct Case {
    const char* name;
    const char* dataIn;   // the folder holding Graphics/ and Sounds/
    const char* program;  // the program's folder
    const char* user;     // the player's folder the system gives
    const char* data;     // expected
    const char* saves;    // expected
    bool portable;
  };
  const Case cases[] = {
      {"portable: data beside the program", "build/game", "build/game", "home/vel", "build/game",
       "build/game", true},
      {"installed: data in ../share/vel", "usr/share/vel", "usr/bin", "home/vel", "usr/share/vel",
       "home/vel", false},
      {"unpacked anywhere", "opt/x/usr/share/vel", "opt/x/usr/bin", "home/vel",
       "opt/x/usr/share/vel", "home/vel", false},
      {"no data anywhere: the installed folder, for the start-up error", "", "usr/bin", "home/vel",
       "usr/share/vel", "home/vel", false},
      {"no player's folder: nothing is kept, not even beside the data", "usr/share/vel", "usr/bin",
       "", "usr/share/vel", "", false},
      {"program folder unknown", "", "", "home/vel", "", "home/vel", false},
  };
  for (const Case& c : cases) {
    test::ScratchDir root(false);
    const auto at = [&](const char* relative) {
      return *relative == '\0' ? std::filesystem::path() : root / relative;
    };
    if (*c.dataIn != '\0') makeData(at(c.dataIn));
    FakeFolders system;
    system.program = at(c.program);
    system.user = at(c.user);
    const GameFolders got = chooseFolders("../share/vel", system);
    EXPECT_EQ(got.data, at(c.data)) << c.name;
    EXPECT_EQ(got.saves, at(c.saves)) << c.name;
    EXPECT_EQ(got.portable, c.portable) << c.name;
    // A portable game never creates a folder in the player's home.
    EXPECT_EQ(system.userAsked, c.portable ? 0 : 1) << c.name;
  }
}

TEST(Folders, HalfADataFolderIsNone) {
  test::ScratchDir root(false);
  std::filesystem::create_directories(root / "Graphics");
  EXPECT_FALSE(holdsGameData(root.path()));
  std::ofstream(root / "Sounds") << "a file, not a folder";
  EXPECT_FALSE(holdsGameData(root.path()));
}

}  // namespace
}  // namespace vel
