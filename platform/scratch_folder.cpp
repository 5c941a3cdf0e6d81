// Private scratch folders named after their process, removed with it.
#include "platform/scratch_folder.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <system_error>
#include <vector>

#include "platform/end_signals.h"
#include "platform/utf8_path.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace vel {
namespace {

// The random part of the name, as mkdtemp makes it.
constexpr size_t kTagLength = 6;

#if defined(_WIN32)
uint64_t processId() {
  return GetCurrentProcessId();
}

// True only when no process has the id: OpenProcess fails with ERROR_INVALID_PARAMETER for an
// unused id, any other failure counts as alive, and an open handle already signalled means the
// process has ended.
bool processGone(uint64_t pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

bool ours(const std::filesystem::path& /*folder*/) {
  // The temporary folder is the user's own on Windows.
  return true;
}

// Windows has no mkdtemp: a random name, made only when nothing has it.
bool makeFresh(const std::filesystem::path& base, const std::string& stem,
               std::filesystem::path& out) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  // Only a name already taken leads to another of the 64 tries; any other error gives up at once.
  for (int attempt = 0; attempt < 64; ++attempt) {
    std::string name = stem;
    for (size_t i = 0; i < kTagLength; ++i) name += kLetters[device() % 36];
    out = base / utf8Path(name);
    if (CreateDirectoryW(out.c_str(), nullptr) != 0) return true;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}
#else
uint64_t processId() {
  return static_cast<uint64_t>(::getpid());
}

bool processGone(uint64_t pid) {
  // Ids outside pid_t's positive range are refused before the cast; signal 0 sends nothing, and
  // only ESRCH means no such process, so EPERM counts as alive.
  if (pid == 0 || pid > static_cast<uint64_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Only a real folder (not a link) of this user's is ever removed.
bool ours(const std::filesystem::path& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool makeFresh(const std::filesystem::path& base, const std::string& stem,
               std::filesystem::path& out) {
  // mkdtemp fills the six trailing X's in place and makes the folder with mode 0700.
  std::string pattern = (base / stem).string() + std::string(kTagLength, 'X');
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  out = pattern;
  return true;
}
#endif

// The process id in NAME = PREFIX-PID-TAG, or 0 when the name is not of that
// pattern.
uint64_t processOf(const std::string& name, const std::string& prefix) {
  // With prefix "vel", "vel-1234-ab12cd" is 15 long, more than the 11 of prefix, two dashes and
  // tag; the second dash is at 15 - 6 - 1 = 8 and the digits 4 to 7 give 1234.
  if (name.size() <= prefix.size() + 1 + kTagLength + 1) return 0;
  if (name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '-') return 0;
  const size_t dash = name.size() - kTagLength - 1;
  if (name[dash] != '-') return 0;
  uint64_t pid = 0;
  for (size_t i = prefix.size() + 1; i < dash; ++i) {
    const char c = name[i];
    // An id past 0xffffffff makes the name not of the pattern, which keeps the sum far from
    // overflowing.
    if (c < '0' || c > '9' || pid > UINT64_C(0xffffffff)) return 0;
    pid = pid * 10 + static_cast<uint64_t>(c - '0');
  }
  return pid;
}

}  // namespace

void removeStaleScratchFolders(const std::filesystem::path& base, const std::string& prefix) {
  std::error_code error;
  std::vector<std::filesystem::path> stale;
  std::filesystem::directory_iterator entry(base, error);
  // An unreadable listing or failed step ends the sweep quietly; folders are gathered first and
  // removed after, so the listing is not changed while walked.
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const uint64_t pid = processOf(utf8Text(entry->path().filename()), prefix);
    // This process's own folders are never swept.
    if (pid == 0 || pid == processId()) continue;
    if (ours(entry->path()) && processGone(pid)) stale.push_back(entry->path());
  }
  for (const std::filesystem::path& folder : stale) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

ScratchFolder::~ScratchFolder() {
  remove();
}

bool ScratchFolder::create(const std::string& prefix, std::span<const std::string> files,
                           std::string& why) {
  // A second create drops the folder the first one made.
  remove();
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    why = "no temporary folder: " + error.message();
    return false;
  }
  removeStaleScratchFolders(base, prefix);
  std::filesystem::path made;
  // The trailing dash puts the random tag after the id, giving the PREFIX-PID-TAG that processOf
  // parses.
  if (!makeFresh(base, prefix + "-" + std::to_string(processId()) + "-", made)) {
    why =
        "cannot make a folder in " + utf8Text(base) + ": " + std::generic_category().message(errno);
    return false;
  }
  path_ = made;
  listed_.reserve(files.size() + 1);
  // Files are listed before the folder, so an ending signal removes them first and finds the
  // folder empty.
  for (const std::string& file : files)
    listed_.push_back(removeAtEnd(path_ / utf8Path(file), false));
  listed_.push_back(removeAtEnd(path_, true));
  return true;
}

void ScratchFolder::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  // The entries come off the ending list, so a later signal does not act on paths this object no
  // longer owns.
  for (const int entry : listed_) forgetAtEnd(entry);
  listed_.clear();
  path_.clear();
}

}  // namespace vel
