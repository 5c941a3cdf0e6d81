// vel-make-table-game: the bot plays one table game (a fresh start, no save
// files) and writes it as the demo the game would have recorded, ready to
// submit to a table server.
//
//   vel-make-table-game [--seed N] [--out FILE]
//
// Nothing is read or written but FILE (standard output without one); the
// same seed gives the same demo, byte for byte.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/bot/planner.h"

namespace {

int usage(const std::string& why) {
  std::fprintf(stderr,
               "vel-make-table-game: %s\nusage: vel-make-table-game [--seed N] [--out FILE]\n",
               why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t seed = 1;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::puts("usage: vel-make-table-game [--seed N] [--out FILE]");
      return 0;
    }
    if (i + 1 >= argc) return usage("missing value for " + arg);
    const std::string value = argv[++i];
    if (arg == "--seed") {
      if (value.empty() || value.size() > 9 ||
          value.find_first_not_of("0123456789") != std::string::npos) {
        return usage("--seed needs a whole number");
      }
      seed = static_cast<uint32_t>(std::stoul(value));
    } else if (arg == "--out") {
      out = value;
    } else {
      return usage("unknown option " + arg);
    }
  }
  const vel::TableGame game = vel::playTableGame(seed);
  if (out.empty()) {
    std::fwrite(game.demo.data(), 1, game.demo.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << game.demo;
  file.close();
  if (!file) return usage("cannot write " + out);
  std::fprintf(stderr, "vel-make-table-game: %d game(s), %d name entries, deepest level %d\n",
               game.summary.games, game.summary.nameEntries, game.summary.highestLevel + 1);
  return 0;
}
