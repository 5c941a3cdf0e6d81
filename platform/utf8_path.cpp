/*
 * Converts between UTF-8 text and filesystem paths, opens files by path, and collects the
 * program's arguments as UTF-8. On Windows the wide-character path and command line are used;
 * elsewhere the char strings pass through as they are.
 */
#include "platform/utf8_path.h"

#if defined(_WIN32)
#include <windows.h>
// Must follow windows.h.
#include <shellapi.h>
#endif

namespace vel {

std::filesystem::path utf8Path(std::string_view text) {
  // Copying the bytes into a u8string makes the path read them as UTF-8 rather than in the system
  // code page.
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Text(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (...) {
    // Only a Windows name with a lone surrogate cannot become UTF-8.
    return "(a name that cannot be shown)";
  }
}

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
#if defined(_WIN32)
  std::wstring wideMode;
  // Widens each character on its own, which holds for the ASCII letters of fopen modes.
  for (const char* c = mode; *c != '\0'; ++c) wideMode += static_cast<wchar_t>(*c);
  return ::_wfopen(path.c_str(), wideMode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
#if defined(_WIN32)
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // The wide list is used only when its count matches argc; otherwise argv is used. Starting at 1
  // skips the program's name.
  if (wide != nullptr && count == argc) {
    std::vector<std::string> out;
    for (int i = 1; i < count; ++i) out.push_back(utf8Text(std::filesystem::path(wide[i])));
    ::LocalFree(wide);
    return out;
  }
  if (wide != nullptr) ::LocalFree(wide);
#endif
  // With argc 0 the range is empty; otherwise argv[0] is skipped.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace vel
