// vel-make-table-demo: a table game for the highscore server, played by the
// long run's bot (tools/bot/planner.h) from a fresh install: no save files,
// so the first game starts at level 1 over the built-in highscores. The bot's
// keys up to a few frames after the first name it typed (its first game's)
// are played again headless and written as a demo with its end line.
//
//   vel-make-table-demo --assets DIR [--seed N] [--frames N] --out FILE
//
// --frames bounds the bot's play (default 24000); a seed whose first game
// has not ended with a name by then makes no demo.
// DIR holds Graphics/ and Sounds/ (build/game). The same arguments give the
// same demo, byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/keys.h"
#include "replay/demo.h"
#include "replay/script.h"
#include "replay/session.h"
#include "tools/bot/planner.h"

namespace {

using namespace vel;
namespace fs = std::filesystem;

int usage(const std::string& why) {
  std::fprintf(stderr,
               "vel-make-table-demo: %s\nusage: vel-make-table-demo --assets DIR [--seed N] "
               "[--frames N] --out FILE\n",
               why.c_str());
  return 2;
}

// A scratch folder holding the pictures and sounds and no save file, so a
// game in it starts as on a fresh install.
bool freshFolder(const fs::path& folder, const fs::path& assets) {
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directories(folder, error);
  if (error) return false;
  fs::create_directory_symlink(assets / "Graphics", folder / "Graphics", error);
  if (error) return false;
  fs::create_directory_symlink(assets / "Sounds", folder / "Sounds", error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  std::string assets;
  std::string out;
  uint32_t seed = 1;
  int64_t frames = 24000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage("missing value for " + arg);
    const std::string value = argv[++i];
    if (arg == "--assets") {
      assets = value;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--seed" || arg == "--frames") {
      char* end = nullptr;
      const long long number = std::strtoll(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || number < 1 || number > kMaxScriptFrame) {
        return usage(arg + " needs a whole number from 1 up");
      }
      if (arg == "--seed") {
        seed = static_cast<uint32_t>(number);
      } else {
        frames = number;
      }
    } else {
      return usage("unknown option " + arg);
    }
  }
  if (assets.empty() || out.empty()) return usage("--assets and --out are needed");
  if (!fs::is_directory(fs::path(assets) / "Graphics")) return usage("no Graphics/ in " + assets);

  const fs::path outPath = fs::absolute(out);
  const fs::path assetsPath = fs::absolute(assets);
  const fs::path previous = fs::current_path();
  const fs::path work =
      fs::temp_directory_path() / ("vel-table-demo-" + std::to_string(::getpid()));
  struct RemoveWork {
    fs::path path;
    fs::path back;
    ~RemoveWork() {
      std::error_code ignored;
      fs::current_path(back, ignored);
      fs::remove_all(path, ignored);
    }
  } removeWork{work, previous};

  // The bot plays; its games write save files, so the replay below gets a
  // folder of its own.
  if (!freshFolder(work / "bot", assetsPath)) return usage("cannot make a folder in " + work.string());
  fs::current_path(work / "bot");
  const LongRun bot = playLongRun(seed, frames);
  std::string keys;
  for (const std::string& line : bot.lines) keys += line + '\n';
  std::vector<ScriptEvent> events;
  ScriptError error;
  if (!parseScript(keys, events, error)) {
    return usage("the bot wrote a bad line " + std::to_string(error.line) + ": " + error.message);
  }

  // The table game ends with its name: the demo stops a few frames after the
  // Enter that ended the first name entry.
  int64_t nameEntered = -1;
  for (const ScriptEvent& event : events) {
    if (event.kind == ScriptEvent::Kind::KeyDown && event.code == vk::kEnter) {
      nameEntered = event.frame;
      break;
    }
  }
  if (nameEntered < 0 || bot.summary.nameEntries == 0) {
    return usage("the bot typed no name in " + std::to_string(frames) + " frames: try more");
  }
  frames = nameEntered + 10;
  std::erase_if(events, [&](const ScriptEvent& event) { return event.frame > frames; });

  if (!freshFolder(work / "replay", assetsPath)) return usage("cannot make a folder in " + work.string());
  fs::current_path(work / "replay");
  HeadlessSession session;
  bool soundOn = true;
  uint64_t checksum = 0;
  session.onFrame = [&](int64_t frame) {
    if (frame == 0) soundOn = session.program->soundBank.soundOn != 0;
    if (frame == frames) checksum = worldChecksum(frame, *session.program);
  };
  session.setScript(events, frames);
  session.run();
  if (session.framesRun != frames + 1) {
    return usage("the replay ran " + std::to_string(session.framesRun) + " frames, not " +
                 std::to_string(frames + 1));
  }

  std::ostringstream demo;
  demo << "# A Vel demo: watch it with vel --demo FILE, check it with vel-replay FILE\n"
          "# A table game played by a bot: vel-make-table-demo --seed "
       << seed << " --frames " << frames << "\ndemo 1\n";
  for (const char* file : {"HighscoreNames.sav", "Highscore.sav", "Level.sav"}) {
    demo << "save " << file << " -\n";
  }
  demo << "sound " << (soundOn ? "on" : "off") << '\n';
  for (const ScriptEvent& event : events) demo << scriptLine(event);
  demo << "end " << frames << ' ' << checksumText(checksum) << '\n';

  std::ofstream file(outPath, std::ios::binary);
  file << demo.str();
  file.close();
  std::fprintf(stderr, "%s: %zu key lines, the name entered at frame %lld\n", out.c_str(),
               events.size(), static_cast<long long>(nameEntered));
  return file ? 0 : 1;
}
