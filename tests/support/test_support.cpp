// Scratch folders, working directories, the hang guard and FIFOs for the
// tests.
#include "support/test_support.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vel::test {
namespace {

// SDL must never reach for a real screen or sound card from a test: with no
// display it would quietly pick an invisible driver, and the sound card is
// whatever the machine has. Set before any test runs.
const bool kDummyDrivers = [] {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

}  // namespace

ScratchDir::ScratchDir(bool withAssets) {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("vel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  if (withAssets) {
    const std::filesystem::path game = VEL_GAME_DIR;
    std::filesystem::copy(game / "Graphics", path_ / "Graphics",
                          std::filesystem::copy_options::recursive);
    std::filesystem::copy(game / "Sounds", path_ / "Sounds",
                          std::filesystem::copy_options::recursive);
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

WorkingDir::WorkingDir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
  std::filesystem::current_path(previous_);
}

std::string readFileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string replayCommand() {
  const char* command = std::getenv("VEL_REPLAY_COMMAND");
  return command != nullptr && *command != '\0' ? command : VEL_REPLAY;
}

HangGuard::HangGuard(unsigned seconds) {
  ::alarm(seconds);
}

HangGuard::~HangGuard() {
  ::alarm(0);
}

void makeFifo(const std::filesystem::path& path) {
  std::filesystem::remove_all(path);
  if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path.string());
}

}  // namespace vel::test
