// The highscore table and its save files: the insert rule, exact bytes,
// damaged files, and saves that fail, run out of room or are killed.
#include "persist/highscores.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "game/game.h"
#include "platform/utf8_path.h"
#include "support/test_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;

using Names = std::array<std::string, kHighscoreEntries>;
using Scores = std::array<int32_t, kHighscoreEntries>;

const Names kDefaultNames = {"Quibo     ", "Zant      ", "Quibo     ", "Zant      ",
                             "Haskonn   ", "Zant      ", "Haskonn   ", "Fenju     "};
const Scores kDefaultScores = {500, 400, 300, 200, 150, 100, 60, 30};

// A name field read as the title screen reads it: up to its first zero byte.
std::string nameAt(const WorldState& w, int i) {
  const auto* field = reinterpret_cast<const char*>(w.highscores.highscoreNames[i]);
  return std::string(field, strnlen(field, kNameFieldBytes));
}

Names namesOf(const WorldState& w) {
  Names names;
  for (int i = 0; i < kHighscoreEntries; ++i) names[i] = nameAt(w, i);
  return names;
}

Scores scoresOf(const WorldState& w) {
  Scores scores;
  std::memcpy(scores.data(), w.highscores.highscoreScores, sizeof scores);
  return scores;
}

void writeBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string le32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
          static_cast<char>(u >> 24)};
}

TEST(Highscores, QualifyingIsAtLeastTheLastEntrysScore) {
  for (int32_t score : {30, 29}) {
    SCOPED_TRACE(score);
    Game game;
    game.world.enteringName = 1;
    game.world.score = score;
    EXPECT_EQ(decideTitleFrame(game), score == 30 ? TitleFrame::NamePrompt : TitleFrame::Nothing);
    EXPECT_EQ(game.world.score, score == 30 ? 30 : 0);
    EXPECT_EQ(game.world.enteringName, score == 30 ? 1 : 0);
  }
}

TEST(Highscores, Insert) {
  struct Case {
    const char* what;
    Scores before;
    int32_t score;
    Names names;
    Scores scores;
  };
  const Case cases[] = {
      {"equal to the last entry replaces it",
       kDefaultScores,
       30,
       {"Quibo     ", "Zant      ", "Quibo     ", "Zant      ", "Haskonn   ", "Zant      ",
        "Haskonn   ", "NEMO"},
       {500, 400, 300, 200, 150, 100, 60, 30}},
      {"goes above an equal score",
       kDefaultScores,
       300,
       {"Quibo     ", "Zant      ", "NEMO", "Quibo     ", "Zant      ", "Haskonn   ", "Zant      ",
        "Haskonn   "},
       {500, 400, 300, 300, 200, 150, 100, 60}},
      {"a score of 0 keeps the name that was there",
       {500, 400, 300, 200, 150, 100, 0, 0},
       0,
       {"Quibo     ", "Zant      ", "Quibo     ", "Zant      ", "Haskonn   ", "Zant      ",
        "Haskonn   ", "Haskonn   "},
       {500, 400, 300, 200, 150, 100, 0, 0}},
      {"lower than every entry changes nothing", kDefaultScores, 29, kDefaultNames, kDefaultScores},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorldState w;
    std::memcpy(w.highscores.highscoreScores, c.before.data(), sizeof c.before);
    w.score = c.score;
    w.enteringName = 1;
    w.nameLength = 4;
    uint8_t name[kNameBufferBytes] = {'N', 'E', 'M', 'O', 0, ' ', ' ', 0, 0};
    insertHighscore(w, name);
    EXPECT_EQ(namesOf(w), c.names);
    EXPECT_EQ(scoresOf(w), c.scores);
    EXPECT_EQ(w.score, 0);
    EXPECT_EQ(w.nameLength, 0);
    EXPECT_EQ(w.enteringName, 0);
    for (uint8_t b : name) EXPECT_EQ(b, 0);
  }
}

TEST(Highscores, SaveWritesExactBytesAndLoadReadsThemBack) {
  ScratchDir dir(false);
  WorkingDir cwd(dir.path());
  WorldState saved;
  // A nine-letter name has no zero byte in the file; it still ends in its field.
  std::memcpy(saved.highscores.highscoreNames[0], "ABCDEFGHI", 9);
  saved.highscores.highscoreScores[0] = 0x12345678;
  saved.highscores.highscoreScores[7] = -2;
  saved.level = 6;
  saveHighscores(saved);

  std::string names;
  for (int i = 0; i < kHighscoreEntries; ++i) {
    names.append(reinterpret_cast<const char*>(saved.highscores.highscoreNames[i]), 9);
  }
  std::string scores;
  for (int32_t s : saved.highscores.highscoreScores) scores += le32(s);
  EXPECT_EQ(readFileText(dir / "HighscoreNames.sav"), names);
  EXPECT_EQ(readFileText(dir / "Highscore.sav"), scores);
  EXPECT_EQ(scores.substr(0, 4), std::string("\x78\x56\x34\x12", 4));
  EXPECT_EQ(readFileText(dir / "Level.sav"), std::string("\x06\0\0\0", 4));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);

  WorldState loaded;
  loadHighscores(loaded);
  EXPECT_EQ(std::memcmp(&loaded.highscores, &saved.highscores, sizeof saved.highscores), 0);
  EXPECT_EQ(nameAt(loaded, 0), "ABCDEFGHI ");
  EXPECT_EQ(loaded.highestLevel, 6);
}

// Something other than a regular file in a save file's place: a FIFO would
// block the read for ever, a folder never ends. Either counts as missing.
enum class Special { None, Fifo, Folder };

TEST(Highscores, DamagedFilesSupplyOnlyWhatTheyHoldWhole) {
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    int32_t highestLevel;  // from 3 before the load
    std::vector<std::pair<int, int32_t>> scores;
    std::vector<std::pair<int, std::string>> names;
    Special special = Special::None;
  };
  const Case cases[] = {
      {"no file at all", nullptr, "", 3, {}, {}},
      {"empty level file", "Level.sav", "", 3, {}, {}},
      {"short level file", "Level.sav", std::string("\x05\0\0", 3), 3, {}, {}},
      {"long level file", "Level.sav", le32(5) + le32(9), 5, {}, {}},
      {"last level", "Level.sav", le32(7), 7, {}, {}},
      {"level beyond the last", "Level.sav", le32(8), 0, {}, {}},
      {"negative level", "Level.sav", le32(-1), 0, {}, {}},
      {"text in the level file", "Level.sav", "hello", 0, {}, {}},
      {"short scores file", "Highscore.sav", le32(1) + le32(2) + "\x03", 3, {{0, 1}, {1, 2}}, {}},
      {"long scores file",
       "Highscore.sav",
       le32(8) + le32(7) + le32(6) + le32(5) + le32(4) + le32(3) + le32(2) + le32(1) + le32(99),
       3,
       {{0, 8}, {1, 7}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}},
       {}},
      {"short names file",
       "HighscoreNames.sav",
       "ABCDEFGHIJKL",
       3,
       {},
       {{0, "ABCDEFGHI "}, {1, "JKLt      "}}},
      {"names file with line ends and no zeros",
       "HighscoreNames.sav",
       std::string(100, '\n'),
       3,
       {},
       {{0, std::string(9, '\n') + " "},
        {1, std::string(9, '\n') + " "},
        {2, std::string(9, '\n') + " "},
        {3, std::string(9, '\n') + " "},
        {4, std::string(9, '\n') + " "},
        {5, std::string(9, '\n') + " "},
        {6, std::string(9, '\n') + " "},
        {7, std::string(9, '\n') + " "}}},
      {"a FIFO as the level file", "Level.sav", "", 3, {}, {}, Special::Fifo},
      {"a FIFO as the scores file", "Highscore.sav", "", 3, {}, {}, Special::Fifo},
      {"a FIFO as the names file", "HighscoreNames.sav", "", 3, {}, {}, Special::Fifo},
      {"a folder as the level file", "Level.sav", "", 3, {}, {}, Special::Folder},
      {"a folder as the names file", "HighscoreNames.sav", "", 3, {}, {}, Special::Folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir(false);
    WorkingDir cwd(dir.path());
    if (c.special == Special::Fifo) {
      makeFifo(dir / c.file);
    } else if (c.special == Special::Folder) {
      fs::create_directory(dir / c.file);
    } else if (c.file != nullptr) {
      writeBytes(dir / c.file, c.bytes);
    }
    WorldState w;
    w.highestLevel = 3;
    {
      HangGuard guard(20);
      loadHighscores(w);
    }

    Scores scores = kDefaultScores;
    for (const auto& [i, s] : c.scores) scores[i] = s;
    Names names = kDefaultNames;
    for (const auto& [i, n] : c.names) names[i] = n;
    EXPECT_EQ(w.highestLevel, c.highestLevel);
    EXPECT_EQ(scoresOf(w), scores);
    EXPECT_EQ(namesOf(w), names);
  }
}

// The names of every file and folder in a folder, sorted.
std::vector<std::string> entriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kSaveFiles[] = {"HighscoreNames.sav", "Highscore.sav", "Level.sav"};

class InterruptedSave : public testing::Test {
 protected:
  InterruptedSave() : cwd_(dir_.path()) {
    old_.highscores.highscoreScores[0] = 900;
    std::memcpy(old_.highscores.highscoreNames[0], "OLDNAME", 7);
    old_.level = 4;
    EXPECT_TRUE(saveHighscores(old_));
    for (const char* file : kSaveFiles) oldFiles_.push_back(readFileText(dir_ / file));
    fresh_.highscores.highscoreScores[0] = 1000;
    std::memcpy(fresh_.highscores.highscoreNames[0], "NEWNAME", 7);
    fresh_.level = 5;
  }

  ScratchDir dir_{false};
  WorkingDir cwd_;
  WorldState old_;
  WorldState fresh_;
  std::vector<std::string> oldFiles_;
};

TEST_F(InterruptedSave, LeftoverTemporaryIsIgnoredAndReplaced) {
  writeBytes(dir_ / "Highscore.sav.tmp", "half a sav");
  WorldState loaded;
  loadHighscores(loaded);
  EXPECT_EQ(loaded.highscores.highscoreScores[0], 900);

  EXPECT_TRUE(saveHighscores(fresh_));
  loadHighscores(loaded);
  EXPECT_EQ(loaded.highscores.highscoreScores[0], 1000);
  EXPECT_FALSE(fs::exists(dir_ / "Highscore.sav.tmp"));
}

// Names and scores are two files: when any file of the set cannot be put in
// place, none may be, or the next start pairs names with the wrong scores.
TEST_F(InterruptedSave, AFileThatCannotBeWrittenLeavesEveryOldFile) {
  struct Case {
    const char* what;
    const char* folder;  // made where a file or its temporary would go
  };
  const Case cases[] = {
      {"a stale folder in place of the scores' temporary", "Highscore.sav.tmp"},
      {"a stale folder in place of the names' temporary", "HighscoreNames.sav.tmp"},
      {"a folder in place of the level file", "Level.sav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / c.folder);
    fs::create_directories(dir_ / c.folder / "blocked");
    const auto before = entriesOf(dir_.path());

    EXPECT_FALSE(saveHighscores(fresh_));
    for (size_t i = 0; i < std::size(kSaveFiles); ++i) {
      if (fs::is_regular_file(dir_ / kSaveFiles[i])) {
        EXPECT_EQ(readFileText(dir_ / kSaveFiles[i]), oldFiles_[i]) << kSaveFiles[i];
      }
    }
    EXPECT_EQ(entriesOf(dir_.path()), before) << "a temporary was left behind";
    EXPECT_TRUE(fs::exists(dir_ / c.folder / "blocked"));

    fs::remove_all(dir_ / c.folder);
    if (std::string(c.folder) == "Level.sav") writeBytes(dir_ / "Level.sav", oldFiles_[2]);
  }
}

// The exit status of a child that the system does not let its parent trace.
constexpr int kCannotTrace = 77;

// Runs saveHighscores in a child process and kills it (SIGKILL) as it enters
// its `stopAt`-th system call, so that call and everything after it never
// happen. True when the child was killed; false when it finished the save
// first, or could not be traced (then `untraceable` is set).
bool killedSaving(const WorldState& world, const fs::path& folder, int stopAt, bool& untraceable) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(kCannotTrace);
    ::raise(SIGSTOP);
    _exit(saveHighscores(world, folder) ? 0 : 1);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotTrace) {
    untraceable = true;
    return false;
  }
  EXPECT_TRUE(WIFSTOPPED(status));
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  int entered = 0;
  int signal = 0;
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0) {
      ADD_FAILURE() << "cannot follow the saving process: " << std::strerror(errno);
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    signal = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save itself failed";
      return false;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // not ours: pass it on
      continue;
    }
    __ptrace_syscall_info info{};
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
      ADD_FAILURE() << "cannot see the saving process's system calls";
    }
    if (info.op != PTRACE_SYSCALL_INFO_ENTRY || ++entered < stopAt) continue;
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return true;
  }
}

// A save that is killed at any step, before any system call it makes, must
// leave the next start (which loads the saves) with the whole old set or the
// whole new one, and nothing of the save behind.
TEST_F(InterruptedSave, AKillAtAnyStepLeavesTheOldSetOrTheNew) {
  const fs::path folder = dir_ / "saves";
  std::vector<std::string> newFiles;
  {
    fs::create_directories(folder);
    ASSERT_TRUE(saveHighscores(fresh_, folder));
    for (const char* file : kSaveFiles) newFiles.push_back(readFileText(folder / file));
  }
  int oldSets = 0;
  int newSets = 0;
  bool killed = true;
  for (int stopAt = 1; killed && stopAt < 5000; ++stopAt) {
    SCOPED_TRACE("killed at system call " + std::to_string(stopAt));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(saveHighscores(old_, folder));

    bool untraceable = false;
    killed = killedSaving(fresh_, folder, stopAt, untraceable);
    if (untraceable) GTEST_SKIP() << "this system does not let a test trace its child: skipped";

    WorldState loaded;
    loadHighscores(loaded, folder);
    std::vector<std::string> files;
    for (const char* file : kSaveFiles) files.push_back(readFileText(folder / file));
    const bool isOld = files == oldFiles_;
    const bool isNew = files == newFiles;
    ASSERT_TRUE(isOld || isNew) << "the names say " << nameAt(loaded, 0) << ", the scores "
                                << loaded.highscores.highscoreScores[0] << ", the level "
                                << loaded.highestLevel;
    oldSets += isOld ? 1 : 0;
    newSets += isNew ? 1 : 0;
    EXPECT_EQ(nameAt(loaded, 0), isOld ? "OLDNAME   " : "NEWNAME   ");
    EXPECT_EQ(loaded.highscores.highscoreScores[0], isOld ? 900 : 1000);
    EXPECT_EQ(entriesOf(folder),
              (std::vector<std::string>{"Highscore.sav", "HighscoreNames.sav", "Level.sav"}));
    if (!killed) {
      EXPECT_TRUE(isNew) << "a finished save must leave the new set";
    }
  }
  EXPECT_FALSE(killed) << "the save never finished";
  // Both outcomes were reached: the kills fell before and after the point of
  // no return.
  EXPECT_GT(oldSets, 0);
  EXPECT_GT(newSets, 1);
}

// A tmpfs of a few pages mounted on a folder, for the duration of a test.
// Mounting needs root; without it the test is skipped.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

  // Fills the disk, then frees exactly one page: room for one small file.
  void leaveRoomForOneFile() {
    const int fd = ::open((where_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'x');
    off_t size = 0;
    for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) size += n;
    ASSERT_EQ(errno, ENOSPC);
    ASSERT_EQ(::ftruncate(fd, size - 4096), 0);
    ::close(fd);
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST(FullDisk, AFirstSaveThatDoesNotFitLeavesNoHalfOfTheSet) {
  ScratchDir dir(false);
  SmallDisk disk(dir / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): skipped";
  WorkingDir cwd(dir / "disk");
  disk.leaveRoomForOneFile();
  WorldState fresh;
  std::memcpy(fresh.highscores.highscoreNames[0], "NEWNAME", 7);
  fresh.highscores.highscoreScores[0] = 1000;

  EXPECT_FALSE(saveHighscores(fresh));
  EXPECT_EQ(entriesOf(dir / "disk"), std::vector<std::string>{"filler"});

  fs::remove(dir / "disk" / "filler");
  EXPECT_TRUE(saveHighscores(fresh));
  WorldState loaded;
  loadHighscores(loaded);
  EXPECT_EQ(nameAt(loaded, 0), "NEWNAME   ");
  EXPECT_EQ(loaded.highscores.highscoreScores[0], 1000);
}

// A player's folder or user name with letters beyond ASCII: the saves are
// written there, read back, and written over.
TEST(Highscores, FoldersWithLettersBeyondAsciiKeepTheTable) {
  ScratchDir dir(false);
  for (const char* name : {"Spiele-Jürgen", "Ærøskøbing", "日本語"}) {
    SCOPED_TRACE(name);
    const fs::path folder = dir.path() / utf8Path(name) / "Vel";
    fs::create_directories(folder);
    for (int32_t score : {777, 888}) {
      WorldState saved;
      std::memcpy(saved.highscores.highscoreNames[0], "JUERGEN", 7);
      saved.highscores.highscoreScores[0] = score;
      saved.level = 5;
      ASSERT_TRUE(saveHighscores(saved, folder));
      WorldState loaded;
      loadHighscores(loaded, folder);
      EXPECT_EQ(nameAt(loaded, 0), "JUERGEN   ");
      EXPECT_EQ(loaded.highscores.highscoreScores[0], score);
      EXPECT_EQ(loaded.highestLevel, 5);
    }
    EXPECT_EQ(entriesOf(folder),
              (std::vector<std::string>{"Highscore.sav", "HighscoreNames.sav", "Level.sav"}));
  }
}

}  // namespace
}  // namespace vel::test
