// The player's remembered choices, in a small text file beside the saves:
//
//   # Vel settings
//   fullscreen = yes
//   scale = auto
//   sound = on
#pragma once
#include <filesystem>
#include <string>

namespace vel {

struct Settings {
  bool fullScreen = true;
  // The window's factor; 0 picks the largest that fits the desktop.
  int scale = 0;
  bool sound = true;

  bool operator==(const Settings&) const = default;
};

inline constexpr const char* kSettingsFile = "settings.txt";

// A file that is not entirely ours (a damaged line, an unknown value, a
// foreign file) gives the defaults: half-trusted settings are worse than none.
Settings parseSettings(const std::string& text);
std::string formatSettings(const Settings& settings);

// A missing or unreadable file, or anything but a regular file of a few
// kilobytes, gives the defaults.
Settings loadSettings(const std::filesystem::path& file);
// Writes beside the final name, syncs and renames into place, so a failed
// write or a crash keeps the old file. False when the file could not be
// written.
bool saveSettings(const std::filesystem::path& file, const Settings& settings);

}  // namespace vel
