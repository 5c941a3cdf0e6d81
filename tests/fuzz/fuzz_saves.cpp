// The three save files as the game reads them at start-up. The input is
// split into the names, the scores and the level file; whatever they hold,
// every name must end inside its field and the level must exist.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "persist/highscores.h"

namespace {

void writeFile(const char* name, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A folder of its own: the loaders read from the working directory.
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vel-fuzz-saves-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  std::atexit([] { std::filesystem::remove_all(dir); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first two bytes say where the input is cut; a file left out is missing.
  const char* const names[] = {"HighscoreNames.sav", "Highscore.sav", "Level.sav"};
  size_t at = size < 2 ? size : 2;
  const size_t cuts[] = {size < 1 ? 0u : size_t{data[0]}, size < 2 ? 0u : size_t{data[1]}, size};
  for (int i = 0; i < 3; ++i) {
    const size_t length = std::min(cuts[i], size - at);
    std::remove(names[i]);
    if (i < 2 && cuts[i] == 255) continue;
    writeFile(names[i], data + at, length);
    at += length;
  }
  vel::WorldState world;
  vel::loadHighscores(world);
  if (world.highestLevel < 0 || world.highestLevel > vel::kLastLevel) std::abort();
  for (const auto& name : world.highscores.highscoreNames) {
    if (::strnlen(reinterpret_cast<const char*>(name), vel::kNameFieldBytes) >=
        vel::kNameFieldBytes) {
      std::abort();
    }
  }
  return 0;
}
