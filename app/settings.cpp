// The settings file: parsed and formatted as text, read through the safe
// reader and written aside, synced and renamed into place.
#include "app/settings.h"

#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "platform/http_client.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"

namespace vel {
namespace {

// Far more than the file ever holds; anything bigger is not ours.
constexpr size_t kMaxFileBytes = 4096;

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool parseSwitch(const std::string& value, const char* on, const char* off, bool& out) {
  if (value == on) {
    out = true;
    return true;
  }
  if (value == off) {
    out = false;
    return true;
  }
  return false;
}

bool parseScaleValue(const std::string& value, int& out) {
  if (value != "auto") return parseWindowFactor(value, out);
  out = 0;
  return true;
}

}  // namespace

Settings parseSettings(const std::string& text, bool* whole) {
  if (whole != nullptr) *whole = false;
  Settings parsed;
  // Some editors on Windows begin a file they saved with a byte-order mark;
  // it is not part of the first line. (Their CRLF line ends are trimmed with
  // the blanks.)
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream lines(text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size())
                                                            : text);
  std::string line;
  while (std::getline(lines, line)) {
    // No value holds a '#': from there on the line is a comment.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return Settings{};
    const std::string key = trim(line.substr(0, equals));
    const std::string value = trim(line.substr(equals + 1));
    bool ok = false;
    if (key == "fullscreen") {
      ok = parseSwitch(value, "yes", "no", parsed.fullScreen);
    } else if (key == "scale") {
      ok = parseScaleValue(value, parsed.scale);
    } else if (key == "sound") {
      ok = parseSwitch(value, "on", "off", parsed.sound);
    } else if (key == "table") {
      ok = isWebAddress(value);
      parsed.table = value;
    }
    if (!ok) return Settings{};
  }
  if (whole != nullptr) *whole = true;
  return parsed;
}

std::string formatSettings(const Settings& settings) {
  std::string text = "# Vel settings\n";
  text += std::string("fullscreen = ") + (settings.fullScreen ? "yes" : "no") + "\n";
  text += "scale = " + (settings.scale > 0 ? std::to_string(settings.scale) : "auto") + "\n";
  text += std::string("sound = ") + (settings.sound ? "on" : "off") + "\n";
  if (!settings.table.empty()) text += "table = " + settings.table + "\n";
  return text;
}

Settings loadSettings(const std::filesystem::path& file, bool* whole) {
  if (whole != nullptr) *whole = false;
  // Only a regular file of a sane size is read: a FIFO or a folder in its
  // place must not hold up start-up.
  std::vector<uint8_t> bytes;
  if (!readRegularFile(file, kMaxFileBytes, bytes)) return Settings{};
  return parseSettings(std::string(bytes.begin(), bytes.end()), whole);
}

bool saveSettings(const std::filesystem::path& file, const Settings& settings) {
  const std::string text = formatSettings(settings);
  return replaceFile(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace vel
