// The command line, in the usual GNU form.
#pragma once
#include <string>
#include <vector>

namespace vel {

struct Options {
  enum class Action { Play, Help, Version, Usage };
  Action action = Action::Play;
  // Unset (-1) leaves the remembered setting alone.
  int fullScreen = -1;
  int scale = -1;
  bool noSound = false;
  // Where to write this session as a demo (--record), and the demo to play
  // instead of a game (--demo); empty: none.
  std::string recordPath;
  std::string demoPath;
  // A table game (--compete), a recorded demo to send to a table (--submit),
  // and the table's address (--table); empty: the one in the settings.
  bool compete = false;
  std::string submitPath;
  std::string tableUrl;
  // Why the line was refused, for Action::Usage.
  std::string error;
};

// The window factors a player may ask for.
inline constexpr int kMinScale = 1;
inline constexpr int kMaxScale = 16;

// A window factor written as a plain whole number in that range.
bool parseWindowFactor(const std::string& text, int& out);

// Reads the arguments after the program's name.
Options parseOptions(const std::vector<std::string>& args);

extern const char* const kUsageText;

}  // namespace vel
