// Shared helpers for the tests: scratch folders holding a copy of the game's
// pictures and sounds, and a headless program to drive.
#pragma once
#include <filesystem>
#include <string>

namespace vel::test {

// Whether the tests run under AddressSanitizer, which cannot work under an
// address-space limit and touches memory of its own beside the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A fresh folder under the system's temporary folder, removed on destruction.
class ScratchDir {
 public:
  explicit ScratchDir(bool withAssets = true);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Changes the working directory for the lifetime of the object.
class WorkingDir {
 public:
  explicit WorkingDir(const std::filesystem::path& dir);
  ~WorkingDir();

 private:
  std::filesystem::path previous_;
};

std::string readFileText(const std::filesystem::path& file);

// The command that runs vel-replay: the one built beside the tests, or the
// command in VEL_REPLAY_COMMAND (such as "wine path/vel-replay.exe"), which
// checks another build of the tool against the same goldens.
std::string replayCommand();

// Ends the test program with SIGALRM if the scope is still running after the
// given seconds: a read that blocks for ever fails the test instead of hanging
// the suite.
class HangGuard {
 public:
  explicit HangGuard(unsigned seconds);
  ~HangGuard();
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// Makes a FIFO (a named pipe) at the path, replacing whatever was there.
void makeFifo(const std::filesystem::path& path);

}  // namespace vel::test
