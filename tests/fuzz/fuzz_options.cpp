// The command line's parser on arbitrary arguments (the input split at each
// NUL byte): it must never crash, a line it refuses must say why, and a line
// it takes must hold only values the game can use.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  if (size == 0) args.clear();
  const vel::Options options = vel::parseOptions(args);
  switch (options.action) {
    case vel::Options::Action::Usage:
      if (options.error.empty()) std::abort();
      break;
    case vel::Options::Action::Play:
      if (options.scale != -1 &&
          (options.scale < vel::kMinScale || options.scale > vel::kMaxScale)) {
        std::abort();
      }
      if (options.fullScreen < -1 || options.fullScreen > 1) std::abort();
      // A factor asks for a window unless --fullscreen says otherwise.
      if (options.scale > 0 && options.fullScreen < 0) std::abort();
      // A session either records or watches, never both.
      if (!options.recordPath.empty() && !options.demoPath.empty()) std::abort();
      break;
    case vel::Options::Action::Help:
    case vel::Options::Action::Version:
      break;
  }
  return 0;
}
