// The list of paths to remove on an ending signal, and the handler that does.
#include "platform/end_signals.h"

#include <csignal>
#include <string>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>

#include <cwchar>
#else
#include <unistd.h>
#endif

namespace vel {
namespace {

constexpr int kMaxEntries = 32;

struct Entry {
  std::filesystem::path::string_type path;
  bool folder = false;
  bool used = false;
};

// Changed only with the ending signals held back, so the handler never sees
// an entry half written.
Entry entries[kMaxEntries];
volatile std::sig_atomic_t entryCount = 0;

#if defined(_WIN32)
using Handler = void (*)(int);
Handler previous[2] = {SIG_DFL, SIG_DFL};
bool taken = false;

class HoldSignals {};

void removeEntry(const Entry& entry) {
  if (entry.folder) {
    _wrmdir(entry.path.c_str());
  } else {
    _wunlink(entry.path.c_str());
  }
}

void onEndSignal(int signal) {
  removeListedNow();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#else
struct sigaction previous[2];
bool taken = false;

// Holds SIGINT and SIGTERM back for its lifetime.
class HoldSignals {
 public:
  HoldSignals() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~HoldSignals() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  sigset_t before_;
};

void removeEntry(const Entry& entry) {
  if (entry.folder) {
    ::rmdir(entry.path.c_str());
  } else {
    ::unlink(entry.path.c_str());
  }
}

void onEndSignal(int signal) {
  removeListedNow();
  // The handler was reset to the default as it ran (SA_RESETHAND), and the
  // signal is not held back in it (SA_NODEFER): this ends the process as the
  // signal would have.
  ::raise(signal);
}
#endif

}  // namespace

int removeAtEnd(const std::filesystem::path& path, bool folder) {
  std::filesystem::path::string_type text = path.native();
  [[maybe_unused]] HoldSignals hold;
  for (int i = 0; i < kMaxEntries; ++i) {
    if (entries[i].used) continue;
    entries[i].path.swap(text);
    entries[i].folder = folder;
    entries[i].used = true;
    if (i >= entryCount) entryCount = i + 1;
    return i;
  }
  return -1;
}

void forgetAtEnd(int entry) {
  if (entry < 0 || entry >= kMaxEntries) return;
  std::filesystem::path::string_type text;
  {
    [[maybe_unused]] HoldSignals hold;
    entries[entry].used = false;
    // The old text is freed outside the held stretch; nothing reads it now.
    entries[entry].path.swap(text);
  }
}

void removeListedNow() {
  const int count = entryCount;
  for (int i = 0; i < count; ++i) {
    if (entries[i].used) removeEntry(entries[i]);
  }
}

void endOnSignals() {
  if (taken) return;
  taken = true;
#if defined(_WIN32)
  previous[0] = std::signal(SIGINT, onEndSignal);
  previous[1] = std::signal(SIGTERM, onEndSignal);
#else
  struct sigaction ours {};
  ours.sa_handler = onEndSignal;
  sigemptyset(&ours.sa_mask);
  ours.sa_flags = SA_RESETHAND | SA_NODEFER;
  const int signals[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    sigaction(signals[i], &ours, &previous[i]);
    // A signal the caller chose to ignore (a job started in the background)
    // stays ignored.
    if (previous[i].sa_handler == SIG_IGN) sigaction(signals[i], &previous[i], nullptr);
  }
#endif
}

void restoreSignals() {
  if (!taken) return;
  taken = false;
#if defined(_WIN32)
  std::signal(SIGINT, previous[0]);
  std::signal(SIGTERM, previous[1]);
#else
  sigaction(SIGINT, &previous[0], nullptr);
  sigaction(SIGTERM, &previous[1], nullptr);
#endif
}

}  // namespace vel
