// The settings file's parser on arbitrary text: it must never crash, what it
// accepts must be a choice the game can take, and what the game writes back
// must read again as the same settings, whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/options.h"
#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool whole = false;
  const vel::Settings settings = vel::parseSettings(text, &whole);
  if (settings.scale != 0 && (settings.scale < vel::kMinScale || settings.scale > vel::kMaxScale)) {
    std::abort();
  }
  // Half-trusted settings are worse than none: a file not read whole gives
  // the defaults.
  if (!whole && settings != vel::Settings{}) std::abort();
  bool again = false;
  if (vel::parseSettings(vel::formatSettings(settings), &again) != settings || !again) {
    std::abort();
  }
  return 0;
}
