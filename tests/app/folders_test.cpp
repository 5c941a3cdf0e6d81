// Where the pictures, sounds, saves and settings are found: portable when the
// data lies beside the program, installed otherwise.
#include "app/folders.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

// A folder the game may read but not write: a read-only bind mount of
// itself for root (whom permissions do not stop), else no write permission.
class ReadOnly {
 public:
  explicit ReadOnly(const std::filesystem::path& folder) : folder_(folder) {
    if (::geteuid() == 0) {
      mounted_ = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
      done_ = mounted_ && ::mount(nullptr, folder.c_str(), nullptr,
                                  MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    } else {
      done_ = ::chmod(folder.c_str(), 0555) == 0;
    }
  }
  ~ReadOnly() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (::geteuid() != 0) ::chmod(folder_.c_str(), 0755);
  }
  bool done() const { return done_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool done_ = false;
};

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Folders, APortableFolderThatCannotBeWrittenSavesInThePlayersFolder) {
  struct Case {
    const char* name;
    bool programWritable;
    const char* user;  // "" for none
    bool userWritable;
    bool savesInUser;
  };
  const Case cases[] = {
      {"writable: everything beside the program", true, "home/vel", true, false},
      {"read-only: the player's folder", false, "home/vel", true, true},
      {"read-only, no player's folder: beside the program, named when a save fails", false, "",
       true, false},
      {"read-only, the player's folder too: beside the program", false, "home/vel", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir root(false);
    const std::filesystem::path program = root / "Spiele-Jürgen/Vel";
    makeData(program);
    FakeFolders system;
    system.program = program;
    if (*c.user != '\0') {
      system.user = root / c.user;
      std::filesystem::create_directories(system.user);
    }
    std::optional<ReadOnly> programLock;
    std::optional<ReadOnly> userLock;
    if (!c.programWritable) programLock.emplace(program);
    if (!c.userWritable) userLock.emplace(system.user);
    if ((programLock && !programLock->done()) || (userLock && !userLock->done())) {
      GTEST_SKIP() << "cannot make a folder read-only here";
    }
    const GameFolders got = chooseFolders("../share/vel", system);
    EXPECT_TRUE(got.portable);
    EXPECT_EQ(got.data, program);
    EXPECT_EQ(got.saves, c.savesInUser ? system.user : program);
    EXPECT_EQ(canWriteIn(program), c.programWritable);
    // The test leaves nothing behind.
    EXPECT_EQ(entriesOf(program), (std::vector<std::string>{"Graphics", "Sounds"}));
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
