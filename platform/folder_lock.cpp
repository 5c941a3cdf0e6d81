// The save folder's lock: flock on POSIX systems, a locked byte on Windows.
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>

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
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vel {
namespace {

constexpr intptr_t kClosed = -1;
// Room for a process id and its line end.
constexpr size_t kIdBytes = 24;

uint64_t parseId(const char* text, size_t size) {
  uint64_t id = 0;
  for (size_t i = 0; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (id > UINT64_C(0xffffffff)) return 0;
    id = id * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  return id;
}

#if defined(_WIN32)
HANDLE handleOf(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr): a HANDLE's bits
}

// The byte locked, far past the id the file holds: a locked range cannot be
// read by another process on Windows, and the id must stay readable.
OVERLAPPED lockedByte() {
  OVERLAPPED at{};
  at.Offset = 0x7fffffff;
  return at;
}

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK findWindowOf(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);  // NOLINT(performance-no-int-to-ptr)
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process || !IsWindowVisible(window) ||
      GetWindow(window, GW_OWNER) != nullptr) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}
#else
volatile std::sig_atomic_t asked = 0;

void onComeForward(int /*signal*/) {
  asked = 1;
}
#endif

}  // namespace

FolderLock::~FolderLock() {
  release();
}

#if defined(_WIN32)
FolderLock::Outcome FolderLock::take(const std::filesystem::path& folder, std::string& why) {
  release();
  const std::filesystem::path path = folder / kLockFile;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = "cannot open " + utf8Text(path);
    return Outcome::Failed;
  }
  OVERLAPPED at = lockedByte();
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) == 0) {
    const bool busy = GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING;
    if (busy) {
      char text[kIdBytes] = {};
      DWORD got = 0;
      if (ReadFile(file, text, sizeof text, &got, nullptr) != 0) holder_ = parseId(text, got);
    } else {
      why = "cannot lock " + utf8Text(path);
    }
    CloseHandle(file);
    return busy ? Outcome::Busy : Outcome::Failed;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  const std::string id = std::to_string(GetCurrentProcessId()) + "\n";
  DWORD wrote = 0;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  WriteFile(file, id.data(), static_cast<DWORD>(id.size()), &wrote, nullptr);
  return Outcome::Held;
}

void FolderLock::release() {
  if (handle_ == kClosed) return;
  // Closing the handle lets go of the lock.
  CloseHandle(handleOf(handle_));
  handle_ = kClosed;
}

bool askToComeForward(uint64_t holder) {
  if (holder == 0) return false;
  Search search{static_cast<DWORD>(holder), nullptr};
  EnumWindows(findWindowOf, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return false;
  if (IsIconic(search.found)) ShowWindow(search.found, SW_RESTORE);
  // A process the player just started may hand the foreground on.
  return SetForegroundWindow(search.found) != 0;
}

void listenForComeForward() {}

bool comeForwardAsked() {
  return false;
}
#else
FolderLock::Outcome FolderLock::take(const std::filesystem::path& folder, std::string& why) {
  release();
  const std::filesystem::path path = folder / kLockFile;
  // A link is not followed, and a FIFO in the file's place does not hold the
  // start up.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = "cannot open " + utf8Text(path) + ": " + std::generic_category().message(errno);
    return Outcome::Failed;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = utf8Text(path) + " is not a regular file";
    ::close(fd);
    return Outcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      char text[kIdBytes] = {};
      const ssize_t got = ::pread(fd, text, sizeof text, 0);
      if (got > 0) holder_ = parseId(text, static_cast<size_t>(got));
    } else {
      why = "cannot lock " + utf8Text(path) + ": " + std::generic_category().message(error);
    }
    ::close(fd);
    return error == EWOULDBLOCK ? Outcome::Busy : Outcome::Failed;
  }
  handle_ = fd;
  const std::string id = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t wrote = ::pwrite(fd, id.data(), id.size(), 0);
  }
  return Outcome::Held;
}

void FolderLock::release() {
  if (handle_ == kClosed) return;
  // Closing the descriptor lets go of the lock; the file stays for the next.
  ::close(static_cast<int>(handle_));
  handle_ = kClosed;
}

bool askToComeForward(uint64_t holder) {
  if (holder == 0 || holder > static_cast<uint64_t>(INT32_MAX)) return false;
  return ::kill(static_cast<pid_t>(holder), SIGUSR1) == 0;
}

void listenForComeForward() {
  struct sigaction action {};
  action.sa_handler = onComeForward;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
}

bool comeForwardAsked() {
  if (asked == 0) return false;
  asked = 0;
  return true;
}
#endif

}  // namespace vel
