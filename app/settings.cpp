#include "app/settings.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/options.h"

namespace vel {
namespace {

// Far more than the file ever holds; anything bigger is not ours.
constexpr std::streamsize kMaxFileBytes = 4096;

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
  std::istringstream lines(text);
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
  return text;
}

Settings loadSettings(const std::filesystem::path& file, bool* whole) {
  if (whole != nullptr) *whole = false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return Settings{};
  std::string text(static_cast<size_t>(kMaxFileBytes) + 1, '\0');
  in.read(text.data(), kMaxFileBytes + 1);
  const std::streamsize got = in.gcount();
  if (got > kMaxFileBytes) return Settings{};
  text.resize(static_cast<size_t>(got));
  return parseSettings(text, whole);
}

bool saveSettings(const std::filesystem::path& file, const Settings& settings) {
  const std::string text = formatSettings(settings);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace vel
