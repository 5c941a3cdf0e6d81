// vel-replay: runs the game headless from a script of input events and
// writes a trace of every frame. See the README for the script and trace.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/end_signals.h"
#include "platform/scratch_folder.h"
#include "platform/standard_output.h"
#include "platform/utf8_path.h"
#include "replay/demo.h"
#include "replay/replay.h"

namespace {

constexpr const char* kUsage =
    "usage: vel-replay [--dir DIR] [--saves DIR] [--frames N] [--trace FILE] [--blits] "
    "[--shot K:FILE]... [--check] SCRIPT|DEMO\n";

int usage(const std::string& why) {
  std::fprintf(stderr, "vel-replay: %s\n%s", why.c_str(), kUsage);
  return 2;
}

bool parseCount(const std::string& text, int64_t& value) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::stoll(text);
  return true;
}

// The game's folder when none is given and the working directory is not one:
// the one beside the tool (a build's game/, or the tool's own folder).
std::string findGameFolder(const char* argv0) {
  std::error_code error;
  if (std::filesystem::is_directory("Graphics", error)) return {};
  const std::filesystem::path self = std::filesystem::absolute(argv0, error).parent_path();
  for (const std::filesystem::path& candidate : {self / "game", self}) {
    if (std::filesystem::is_directory(candidate / "Graphics", error)) return candidate.string();
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every system, so that paths beyond ASCII survive on Windows.
  const std::vector<std::string> args = vel::utf8Arguments(argc, argv);
  std::string dir;
  std::string savesDir;
  std::string tracePath;
  std::string scriptPath;
  int64_t frames = -1;
  vel::ReplayOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--dir") {
      if (!value(dir)) return usage("--dir needs a folder");
    } else if (arg == "--saves") {
      if (!value(savesDir)) return usage("--saves needs a folder");
    } else if (arg == "--frames") {
      if (!value(v) || !parseCount(v, frames)) return usage("--frames needs a whole number");
    } else if (arg == "--trace") {
      if (!value(tracePath)) return usage("--trace needs a file or -");
    } else if (arg == "--check") {
      options.check = true;
    } else if (arg == "--blits") {
      options.blits = true;
    } else if (arg == "--shot") {
      const size_t colon = value(v) ? v.find(':') : std::string::npos;
      int64_t frame = 0;
      if (colon == std::string::npos || !parseCount(v.substr(0, colon), frame) ||
          colon + 1 >= v.size()) {
        return usage("--shot needs FRAME:FILE");
      }
      options.shots[frame] = v.substr(colon + 1);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage("unknown option " + arg);
    } else if (scriptPath.empty()) {
      scriptPath = arg;
    } else {
      return usage("only one script may be given");
    }
  }
  if (scriptPath.empty()) return usage("no script given");

  std::string text;
  std::string why;
  if (!vel::readScriptText(scriptPath, text, why)) return usage(why);
  vel::Script script;
  vel::ScriptError error;
  if (!vel::parseScript(text, script, error)) {
    std::fprintf(stderr, "vel-replay: %s line %d: %s\n", scriptPath.c_str(), error.line,
                 error.message.c_str());
    return 2;
  }
  vel::prepareReplay(script, frames, options);
  if (dir.empty()) dir = findGameFolder(argv[0]);

  // A demo brings its own saves; they go to --saves, or to a scratch folder
  // removed afterwards, never into the game's folder.
  vel::ScratchFolder scratch;
  if (!savesDir.empty()) {
    options.saveFolder = std::filesystem::absolute(savesDir);
  } else if (script.isDemo()) {
    // Told to end, the tool takes its scratch folder with it.
    vel::endOnSignals();
    const std::vector<std::string> files = vel::demoScratchFiles();
    if (!scratch.create("vel-replay", files, why)) {
      return usage("cannot make a folder for the demo's saves: " + why);
    }
    options.saveFolder = scratch.path();
  }
  if (script.isDemo() && !vel::writeDemoSaves(options.saveFolder, script.demo.saves, why)) {
    return usage(why);
  }

  // Relative shot and trace paths are taken from where the tool was started.
  std::FILE* trace = nullptr;
  if (tracePath == "-") {
    // The same bytes on every system, so traces can be compared anywhere.
    if (!vel::makeStandardOutputBinary()) return usage("cannot write bytes to standard output");
    trace = stdout;
  } else if (!tracePath.empty()) {
    trace = vel::openFile(vel::utf8Path(tracePath), "wb");
    if (trace == nullptr) return usage("cannot write the trace " + tracePath);
  }
  options.trace = trace;
  for (auto& shot : options.shots) {
    shot.second = vel::utf8Text(std::filesystem::absolute(vel::utf8Path(shot.second)));
  }
  std::error_code entered;
  if (!dir.empty()) std::filesystem::current_path(vel::utf8Path(dir), entered);
  if (entered) {
    if (trace != nullptr && trace != stdout) std::fclose(trace);
    return usage("cannot enter " + dir + ": " + entered.message());
  }
  vel::ReplayCheck check;
  const int exitCode = vel::runReplay(options, &check);
  if (trace != nullptr && trace != stdout) std::fclose(trace);
  if (options.check) {
    std::fprintf(stderr, "vel-replay: checked %lld frames, %lld games, deepest level %d\n",
                 static_cast<long long>(check.framesChecked),
                 static_cast<long long>(check.gamesStarted), check.deepestLevel + 1);
    std::fprintf(stderr, "vel-replay: game frames in levels 1 to 8:");
    for (int64_t frames : check.framesInLevel)
      std::fprintf(stderr, " %lld", static_cast<long long>(frames));
    std::fprintf(stderr, "\n");
  }
  if (check.frame >= 0) {
    std::fprintf(stderr, "vel-replay: frame %lld: %s\n", static_cast<long long>(check.frame),
                 check.failure.c_str());
    return 3;
  }
  std::string verdict;
  const int demoStatus = vel::demoVerdict(script, options, check, verdict);
  if (!verdict.empty())
    std::fprintf(stderr, "vel-replay: %s %s\n", scriptPath.c_str(), verdict.c_str());
  if (demoStatus != 0) return demoStatus;
  return exitCode;
}
