// Parsing the command line into options, with the usage and version texts.
#include "app/options.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/http_client.h"
#include "platform/utf8_path.h"

namespace vel {

// The exit statuses named for --submit, 0, 3 and 6, are the ones main returns for an accepted,
// refused and unanswered game.
const char* const kUsageText =
    "Usage: vel [OPTION]... [FILE.demo]\n"
    "Guide the fish through the reef, gather the eggs and keep clear of the predators.\n"
    "\n"
    "  --fullscreen   play on the whole screen\n"
    "  --window       play in a window\n"
    "  --scale N      show the picture N times its size in a window (1 to 16)\n"
    "  --no-sound     play without opening a sound device\n"
    "  --record FILE  write this game as a demo to FILE\n"
    "  --demo FILE    watch the demo in FILE (Tab: fast-forward, Escape: stop)\n"
    "  --compete      play one game for the highscore table, from a fresh start\n"
    "  --submit FILE  send the demo of a table game in FILE to the table\n"
    "  --table URL    the table's address (default: table = URL in settings.txt)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "A demo file given alone (vel FILE.demo) is watched as with --demo.\n"
    "--submit exits with 0 when the table accepted the game, 3 when it refused it\n"
    "and 6 when no answer came.\n"
    "\n"
    "Arrow keys or the gamepad swim, Space (A) starts, F5 (Back) switches the sound,\n"
    "Alt+Enter switches between window and full screen, Escape ends the game.\n";

// At most two characters, so the value cannot overflow. Leading zeros pass ("07" gives 7), while
// signs, spaces and "17" are refused.
bool parseWindowFactor(const std::string& text, int& out) {
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < kMinScale || value > kMaxScale) return false;
  out = value;
  return true;
}

namespace {

// A file the player opened with the game: dropped onto the program, or
// double-clicked where the system knows demos open with it. Only an existing
// file named *.demo is taken, so that a stray word is still refused.
bool isDemoFile(const std::string& arg) {
  constexpr std::string_view kSuffix = ".demo";
  // The name must be longer than the suffix, so ".demo" alone is refused.
  if (arg.size() <= kSuffix.size()) return false;
  const std::string_view tail = std::string_view(arg).substr(arg.size() - kSuffix.size());
  for (size_t i = 0; i < kSuffix.size(); ++i) {
    const char c = tail[i];
    // Lowers only ASCII capitals before comparing, so "RUN.DEMO" matches while other letters must
    // match exactly.
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kSuffix[i]) return false;
  }
  std::error_code error;
  // The error_code form means a path that cannot be checked counts as no file instead of throwing.
  return std::filesystem::is_regular_file(utf8Path(arg), error);
}

// Action::Usage carries the reason, which main prints with the usage text before exiting with
// status 2.
Options refuse(std::string why) {
  Options refused;
  refused.action = Options::Action::Usage;
  refused.error = std::move(why);
  return refused;
}

}  // namespace

// Arguments are read in order, so "--help --bogus" shows help while "--bogus --help" is refused.
// The pairing rules are checked only after the loop.
Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  bool openedDemo = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.action = Options::Action::Help;
      return options;
    }
    if (arg == "--version") {
      options.action = Options::Action::Version;
      return options;
    }
    if (arg == "--fullscreen") {
      options.fullScreen = 1;
    } else if (arg == "--window") {
      options.fullScreen = 0;
    } else if (arg == "--no-sound") {
      options.noSound = true;
    } else if (arg == "--compete") {
      options.compete = true;
    } else if (arg == "--submit" || arg == "--table") {
      // An empty argument after the option counts as missing, since it names neither a file nor an
      // address.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return refuse("option '" + arg + "' needs " +
                      (arg == "--submit" ? "a file" : "an address"));
      }
      (arg == "--submit" ? options.submitPath : options.tableUrl) = args[++i];
      // The address is stored first and then checked, so the refusal can quote it.
      if (arg == "--table" && !isWebAddress(options.tableUrl)) {
        return refuse("invalid table address '" + options.tableUrl +
                      "' (an http:// or https:// address)");
      }
    } else if (arg == "--record" || arg == "--demo") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        return refuse("option '" + arg + "' needs a file");
      }
      // A demo file given alone already set demoPath, so a later --demo is refused and names that
      // file.
      if (arg == "--demo" && openedDemo)
        return refuse("unexpected argument '" + options.demoPath + "'");
      (arg == "--record" ? options.recordPath : options.demoPath) = args[++i];
    } else if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
      std::string value;
      if (arg == "--scale") {
        // A following argument is taken whatever it holds; an empty one is then refused by the
        // factor check.
        if (i + 1 >= args.size()) return refuse("option '--scale' needs a number");
        value = args[++i];
      } else {
        // Skips the eight characters of "--scale=", so "--scale=" alone leaves an empty value,
        // which is refused.
        value = arg.substr(8);
      }
      if (!parseWindowFactor(value, options.scale)) {
        return refuse("invalid window factor '" + value + "' (a whole number from 1 to 16)");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return refuse("unrecognised option '" + arg + "'");
    } else if (options.demoPath.empty() && !openedDemo && isDemoFile(arg)) {
      // Watched as with --demo.
      options.demoPath = arg;
      // Only the first bare demo file is taken; a second fails this branch's test and is refused
      // below.
      openedDemo = true;
    } else {
      return refuse("unexpected argument '" + arg + "'");
    }
  }
  // A factor asks for a window of that size; only --fullscreen beside it
  // keeps the whole screen (the factor then waits for Alt+Enter).
  if (options.scale > 0 && options.fullScreen < 0) options.fullScreen = 0;
  if (!options.recordPath.empty() && !options.demoPath.empty()) {
    // Checked before the mode count, so this pair gets its own message.
    return refuse("--record and --demo cannot be given together");
  }
  // A table game records itself and is nobody's demo to watch.
  const int modes = (options.compete ? 1 : 0) + (options.submitPath.empty() ? 0 : 1) +
                    (options.demoPath.empty() ? 0 : 1) + (options.recordPath.empty() ? 0 : 1);
  // --compete or --submit with any other mode is refused, e.g. "--compete --record x" counts 2. A
  // repeated --compete still counts once.
  if (modes > 1 && (options.compete || !options.submitPath.empty())) {
    return refuse("--compete and --submit go with none of --compete, --submit, --demo, --record");
  }
  // An address given alone is refused, since only a table game or --submit sends anything.
  if (!options.tableUrl.empty() && !options.compete && options.submitPath.empty()) {
    return refuse("--table goes with --compete or --submit");
  }
  return options;
}

}  // namespace vel
