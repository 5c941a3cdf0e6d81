// vel-make-long-script: plays the game on the headless platform with a small
// seeded bot (planner.h) and writes the keys it pressed as a vel-replay
// script. The replay ends at --frames.
//
//   vel-make-long-script --assets DIR [--level-sav FILE] [--seed N] [--frames N] --out FILE
//
// DIR holds Graphics/ and Sounds/ (build-*/game). The run happens in a fresh
// temporary folder holding copies of them and of FILE as "Level.sav", so the
// save files the game writes stay there. The same arguments give the same
// script, byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/bot/planner.h"

namespace {

using namespace vel;
namespace fs = std::filesystem;

int usage(const char* why) {
  std::fprintf(stderr,
               "vel-make-long-script: %s\nusage: vel-make-long-script --assets DIR "
               "[--level-sav FILE] [--seed N] [--frames N] --out FILE\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string assets;
  std::string levelSav;
  std::string out;
  uint32_t seed = 1;
  int64_t frames = 50000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage(("missing value for " + arg).c_str());
    const std::string value = argv[++i];
    if (arg == "--assets") {
      assets = value;
    } else if (arg == "--level-sav") {
      levelSav = value;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--seed" || arg == "--frames") {
      char* end = nullptr;
      const long long number = std::strtoll(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || number < 1) {
        return usage((arg + " needs a whole number from 1 up").c_str());
      }
      if (arg == "--seed") {
        seed = static_cast<uint32_t>(number);
      } else {
        frames = number;
      }
    } else {
      return usage(("unknown option " + arg).c_str());
    }
  }
  if (assets.empty() || out.empty()) return usage("--assets and --out are needed");

  const fs::path outPath = fs::absolute(out);
  const fs::path work =
      fs::temp_directory_path() / ("vel-long-script-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy(fs::path(assets) / "Graphics", work / "Graphics", fs::copy_options::recursive);
  fs::copy(fs::path(assets) / "Sounds", work / "Sounds", fs::copy_options::recursive);
  if (!levelSav.empty()) fs::copy_file(levelSav, work / "Level.sav");
  const fs::path previous = fs::current_path();
  fs::current_path(work);

  const LongRun bot = playLongRun(seed, frames);

  fs::current_path(previous);
  fs::remove_all(work);

  std::ostringstream command;
  command << "vel-make-long-script --assets GAME_DIR";
  if (!levelSav.empty()) command << " --level-sav " << levelSav;
  command << " --seed " << seed << " --frames " << frames << " --out " << out;
  const LongRunSummary& s = bot.summary;
  std::ofstream file(outPath, std::ios::binary);
  file << "# A long run made by a bot that plays the game: eggs fetched, delivered or\n"
          "# lost to crabs and fish, squids nudged, names typed, sound switched.\n"
          "# Made with: "
       << command.str() << "\n# Replay it with --frames " << frames
       << " in a folder holding Graphics/, Sounds/ and the Level.sav\n"
          "# that lies beside this script (if any). Comments below give what the bot saw\n"
          "# after the frame they name; levels are counted from 1, as the game shows them.\n"
       << "# Reached: " << s.games << " games, highest level " << s.highestLevel + 1 << ", "
       << s.victories << " victories, " << s.gameOvers << " game overs, " << s.nameEntries
       << " names entered, " << s.unqualified << " scores too low for the table.\n";
  for (const std::string& line : bot.lines) file << line << '\n';
  file.close();
  std::fprintf(stderr,
               "%s: %zu lines; %d games, highest level %d, %d victories, %d game overs, %d names, "
               "%d unqualified\n",
               out.c_str(), bot.lines.size(), s.games, s.highestLevel + 1, s.victories, s.gameOvers,
               s.nameEntries, s.unqualified);
  return file ? 0 : 1;
}
