// The player's remembered choices, in a small text file beside the saves:
//
//   # Vel settings
//   fullscreen = yes      # yes or no
//   scale = auto
//   sound = on
//   table = https://vel.example/   # optional: where table games go
//
// A '#' starts a comment, on a line of its own or after a value.
#pragma once
#include <filesystem>
#include <string>

namespace vel {

struct Settings {
  bool fullScreen = true;
  // The window's factor; 0 picks the largest that fits the desktop.
  int scale = 0;
  bool sound = true;
  // The highscore table table games are sent to (an http:// or https://
  // address); empty: none, the demo is only kept.
  std::string table;

  bool operator==(const Settings&) const = default;
};

inline constexpr const char* kSettingsFile = "settings.txt";

// A file that is not entirely ours (a damaged line, an unknown value, a
// foreign file) gives the defaults: half-trusted settings are worse than none.
// `whole`, when given, tells whether the text was read as ours.
Settings parseSettings(const std::string& text, bool* whole = nullptr);
std::string formatSettings(const Settings& settings);

// A missing or unreadable file, or anything but a regular file of a few
// kilobytes, gives the defaults. `whole`, when given, tells whether the file
// was there and read as ours; when not, it is to be written anew.
Settings loadSettings(const std::filesystem::path& file, bool* whole = nullptr);
// Writes beside the final name, syncs and renames into place, so a failed
// write or a crash keeps the old file. False when the file could not be
// written.
bool saveSettings(const std::filesystem::path& file, const Settings& settings);

}  // namespace vel
