// One game per save folder at a time: a lock on a file in the folder, held
// for the process's life. The system lets go of it when the process ends,
// however it ends, so a kill leaves nothing that blocks the next start. The
// file holds the holder's process id, so that a second start can ask it to
// bring its window to the front.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace vel {

inline constexpr const char* kLockFile = "vel.lock";

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Outcome {
    Held,    // this process holds the folder now
    Busy,    // another process does
    Failed,  // no lock could be had (a read-only folder, a link in its place)
  };
  // Takes the folder's lock without waiting; with Failed, `why` says why.
  Outcome take(const std::filesystem::path& folder, std::string& why);
  // The process that holds the lock, once take said Busy; 0 when unknown.
  uint64_t holder() const { return holder_; }
  void release();

 private:
  intptr_t handle_ = -1;
  uint64_t holder_ = 0;
};

// Asks the process that holds a folder's lock to bring its window to the
// front, where the system allows it; false when it could not be asked.
bool askToComeForward(uint64_t holder);

// Makes this process hear that request (take it with comeForwardAsked);
// before a lock is taken, so that no request finds it deaf.
void listenForComeForward();
// Whether a request came since the last call.
bool comeForwardAsked();

}  // namespace vel
