// The files a session writes beside the saves: a recording made aside and put
// in place (never through a link, never held up by a FIFO, never torn by a
// full disk), the save folder's lock, which dies with its process, and
// scratch folders, which go with theirs however it is told to end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/end_signals.h"
#include "platform/folder_lock.h"
#include "platform/recording_file.h"
#include "platform/scratch_folder.h"
#include "support/test_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> entriesOf(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename());
  }
  return names;
}

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Whatever stands in the file's place, the recording never writes into it
// and the file that had the name stays whole until the recording is put in
// place; then the name is a plain file holding the recording.
TEST(RecordingFile, ReplacesALinkOrFifoOnlyWhenPutInPlaceAndNeverWritesThroughThem) {
  ScratchDir dir(false);
  const HangGuard guard(20);
  writeText(dir / "victim", "not yours\n");
  struct Case {
    const char* what;
    void (*make)(const fs::path& target, const fs::path& victim);
  } cases[] = {
      {"a file", [](const fs::path& t, const fs::path&) { writeText(t, "the last game\n"); }},
      {"a link", [](const fs::path& t, const fs::path& v) { fs::create_symlink(v, t); }},
      {"a dangling link",
       [](const fs::path& t, const fs::path& v) { fs::create_symlink(v.string() + ".no", t); }},
      {"a FIFO", [](const fs::path& t, const fs::path&) { makeFifo(t); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = dir / "last.demo";
    fs::remove(target);
    c.make(target, dir / "victim");
    const fs::file_type before = fs::symlink_status(target).type();
    RecordingFile file;
    std::string why;
    ASSERT_TRUE(file.create(target, why)) << why;
    EXPECT_TRUE(isRecordingAsideOf(target, file.aside())) << file.aside();
    EXPECT_TRUE(file.append("demo 1\n"));
    EXPECT_EQ(fs::symlink_status(target).type(), before);
    ASSERT_TRUE(file.putInPlace(why)) << why;
    EXPECT_TRUE(file.append("1 down up\n"));
    file.close();
    EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
    EXPECT_EQ(readFileText(target), "demo 1\n1 down up\n");
    EXPECT_EQ(readFileText(dir / "victim"), "not yours\n");
    EXPECT_EQ(entriesOf(dir.path()).size(), 2u);
  }
}

TEST(RecordingFile, OneNeverPutInPlaceGoesAndAFolderIsRefused) {
  ScratchDir dir(false);
  writeText(dir / "last.demo", "the last game\n");
  {
    RecordingFile file;
    std::string why;
    ASSERT_TRUE(file.create(dir / "last.demo", why)) << why;
    EXPECT_TRUE(file.append("demo 1\n"));
  }
  EXPECT_EQ(readFileText(dir / "last.demo"), "the last game\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<fs::path>{"last.demo"});

  fs::create_directory(dir / "folder.demo");
  RecordingFile file;
  std::string why;
  EXPECT_FALSE(file.create(dir / "folder.demo", why));
  EXPECT_NE(why.find("folder.demo is a folder"), std::string::npos) << why;
  // A folder put there after the recording began refuses the rename too.
  ASSERT_TRUE(file.create(dir / "later.demo", why)) << why;
  fs::create_directory(dir / "later.demo");
  EXPECT_FALSE(file.putInPlace(why));
  file.close();
  EXPECT_TRUE(fs::is_empty(dir / "later.demo"));
  EXPECT_EQ(entriesOf(dir.path()).size(), 3u);

  // A folder that cannot be written refuses the recording with its reason.
  if (::geteuid() != 0) {
    fs::create_directory(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(file.create(dir / "locked" / "x.demo", why));
    EXPECT_NE(why.find("cannot write the demo"), std::string::npos) << why;
    fs::permissions(dir / "locked", fs::perms::owner_all);
  }
}

// A full disk (here a file size limit, which fails writes the same way) cuts
// a line short: it is taken back, so the file ends after its last whole line,
// and nothing more is written.
TEST(RecordingFile, AFailedWriteLeavesTheFileEndingAfterItsLastWholeLine) {
  ScratchDir dir(false);
  RecordingFile file;
  std::string why;
  ASSERT_TRUE(file.create(dir / "full.demo", why)) << why;
  ASSERT_TRUE(file.putInPlace(why)) << why;
  const std::string line(40, 'x');
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool first = file.append(line + "\n");
  const bool second = file.append(line + "\n");
  const bool third = file.append(line + "\n");  // 41 bytes over the limit: a torn line
  const bool after = file.append("\n");         // would fit, but comes too late
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_FALSE(third);
  EXPECT_FALSE(after);
  EXPECT_TRUE(file.failed());
  EXPECT_FALSE(file.failure().empty());
  file.close();
  EXPECT_EQ(readFileText(dir / "full.demo"), line + "\n" + line + "\n");
}

TEST(RecordingFile, OnlyItsOwnLeftoversCountAsStale) {
  ScratchDir dir(false);
  const fs::path target = dir / "last-session.demo";
  struct Case {
    const char* name;
    bool aside;
  } cases[] = {
      {"last-session.demo.0123456789abcdef.tmp", true},
      {"last-session.demo.0123456789abcdeF.tmp", false},
      {"last-session.demo.0123456789abcde.tmp", false},
      {"last-session.demo.tmp", false},
      {"other.demo.0123456789abcdef.tmp", false},
      {"last-session.demo.0123456789abcdef.tmpx", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isRecordingAsideOf(target, dir / c.name), c.aside) << c.name;
    writeText(dir / c.name, "x");
  }
  fs::create_directory(dir / "last-session.demo.fedcba9876543210.tmp");
  writeText(target, "the last game\n");
  removeStaleRecordings(target);
  EXPECT_FALSE(fs::exists(dir / cases[0].name));
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.aside) << c.name;
  EXPECT_TRUE(fs::is_directory(dir / "last-session.demo.fedcba9876543210.tmp"));
  EXPECT_EQ(readFileText(target), "the last game\n");
}

// A child that runs `body`, reports through a pipe and then waits to be
// ended; the parent reads what it reported.
struct Child {
  pid_t pid = -1;
  std::string said;
  // Ends it and waits for it; also where a failed check left it waiting.
  void end(int signal, int* status = nullptr) {
    if (pid <= 0) return;
    ::kill(pid, signal);
    ::waitpid(pid, status, 0);
    pid = -1;
  }
};
// Ends the child however the test ends.
struct Reaper {
  explicit Reaper(Child& ended) : child(ended) {}
  Child& child;
  ~Reaper() { child.end(SIGKILL); }
  Reaper(const Reaper&) = delete;
  Reaper& operator=(const Reaper&) = delete;
};
Child startChild(void (*body)(int reply)) {
  int pipeEnds[2];
  EXPECT_EQ(::pipe(pipeEnds), 0);
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::close(pipeEnds[0]);
    body(pipeEnds[1]);
    ::close(pipeEnds[1]);
    for (;;) ::pause();
  }
  ::close(pipeEnds[1]);
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    child.said.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  return child;
}
void say(int reply, const std::string& text) {
  [[maybe_unused]] const ssize_t wrote = ::write(reply, text.data(), text.size());
}

const fs::path* lockFolder = nullptr;

TEST(FolderLock, OneHolderAtATimeAndTheLockDiesWithItsProcess) {
  ScratchDir dir(false);
  lockFolder = &dir.path();
  const HangGuard guard(30);
  FolderLock first;
  FolderLock second;
  std::string why;
  ASSERT_EQ(first.take(dir.path(), why), FolderLock::Outcome::Held) << why;
  EXPECT_EQ(second.take(dir.path(), why), FolderLock::Outcome::Busy);
  EXPECT_EQ(second.holder(), static_cast<uint64_t>(::getpid()));
  first.release();
  EXPECT_EQ(second.take(dir.path(), why), FolderLock::Outcome::Held) << why;
  second.release();

  // Held by another process, which is then killed outright: the next start
  // takes the lock.
  Child child = startChild([](int reply) {
    static FolderLock held;
    std::string reason;
    say(reply, held.take(*lockFolder, reason) == FolderLock::Outcome::Held ? "held" : reason);
  });
  const Reaper reaper(child);
  ASSERT_EQ(child.said, "held");
  EXPECT_EQ(first.take(dir.path(), why), FolderLock::Outcome::Busy);
  EXPECT_EQ(first.holder(), static_cast<uint64_t>(child.pid));
  child.end(SIGKILL);
  EXPECT_EQ(first.take(dir.path(), why), FolderLock::Outcome::Held) << why;
  first.release();

  // A link or a FIFO in the lock file's place is neither followed nor waited
  // on: no lock, and the reason.
  fs::remove(dir / kLockFile);
  writeText(dir / "elsewhere", "keep\n");
  fs::create_symlink(dir / "elsewhere", dir / kLockFile);
  EXPECT_EQ(first.take(dir.path(), why), FolderLock::Outcome::Failed);
  EXPECT_EQ(readFileText(dir / "elsewhere"), "keep\n");
  fs::remove(dir / kLockFile);
  makeFifo(dir / kLockFile);
  EXPECT_EQ(first.take(dir.path(), why), FolderLock::Outcome::Failed);
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

TEST(FolderLock, TheHolderHearsASecondStartAskingForItsWindow) {
  listenForComeForward();
  EXPECT_FALSE(comeForwardAsked());
  EXPECT_TRUE(askToComeForward(static_cast<uint64_t>(::getpid())));
  EXPECT_TRUE(comeForwardAsked());
  EXPECT_FALSE(comeForwardAsked());
  EXPECT_FALSE(askToComeForward(0));
}

// Points the system's temporary folder somewhere of the test's own.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const fs::path& folder) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolder() {
    if (had_) {
      ::setenv("TMPDIR", old_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

pid_t deadProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(ScratchFolder, FreshPrivateAndGoneAfterwardsWhileOthersStand) {
  ScratchDir dir(false);
  const TemporaryFolder temporary(dir.path());
  const std::string alive = std::to_string(::getppid());
  const std::string dead = std::to_string(deadProcess());
  // A crowd of folders of the pattern, of live processes, is no obstacle.
  for (int i = 0; i < 150; ++i)
    fs::create_directory(dir / ("vel-unit-" + alive + "-" + std::to_string(100000 + i)));
  const std::string stale = "vel-unit-" + dead + "-abcdef";
  fs::create_directories(dir / stale / "inner");
  writeText(dir / stale / "Level.sav", "x");
  const std::string notOurs[] = {"vel-unit-" + dead + "-abcdefg", "vel-unit-" + dead + "-abc",
                                 "vel-other-" + dead + "-abcdef"};
  for (const std::string& name : notOurs) fs::create_directory(dir / name);
  fs::create_directory(dir / "target");
  fs::create_directory_symlink(dir / "target", dir / ("vel-unit-" + dead + "-linked"));

  ScratchFolder one;
  ScratchFolder two;
  std::string why;
  ASSERT_TRUE(one.create("vel-unit", {}, why)) << why;
  ASSERT_TRUE(two.create("vel-unit", {}, why)) << why;
  EXPECT_NE(one.path(), two.path());
  EXPECT_EQ(one.path().parent_path(), dir.path());
  EXPECT_EQ(one.path().filename().string().rfind("vel-unit-" + std::to_string(::getpid()) + "-", 0),
            0u);
  EXPECT_EQ(fs::status(one.path()).permissions(), fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(dir / stale));
  for (const std::string& name : notOurs) EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  EXPECT_TRUE(fs::is_symlink(dir / ("vel-unit-" + dead + "-linked")));
  EXPECT_TRUE(fs::is_directory(dir / "target"));
  const fs::path made = one.path();
  writeText(made / "Level.sav", "x");
  one.remove();
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(fs::is_directory(two.path()));
}

// Told to end, a process takes its scratch folder and the recording it had
// not yet put in place with it, and still ends as the signal says.
TEST(ScratchFolder, SigtermAndSigintRemoveItAndTheRecordingAside) {
  ScratchDir dir(false);
  const TemporaryFolder temporary(dir.path());
  lockFolder = &dir.path();
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Child child = startChild([](int reply) {
      static ScratchFolder folder;
      static RecordingFile recording;
      static const std::string kFiles[] = {"Level.sav", "Level.sav.tmp"};
      std::string why;
      if (!folder.create("vel-unit", kFiles, why) ||
          !recording.create(*lockFolder / "last.demo", why)) {
        say(reply, why);
        return;
      }
      writeText(folder.path() / "Level.sav", "x");
      endOnSignals();
      say(reply, folder.path().string() + "\n" + recording.aside().string());
    });
    const Reaper reaper(child);
    const size_t split = child.said.find('\n');
    ASSERT_NE(split, std::string::npos) << child.said;
    const fs::path folder = child.said.substr(0, split);
    const fs::path aside = child.said.substr(split + 1);
    EXPECT_TRUE(fs::exists(folder / "Level.sav"));
    EXPECT_TRUE(fs::exists(aside));
    int status = 0;
    child.end(signal, &status);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(aside));
  }
}

}  // namespace
}  // namespace vel::test
