#include "platform/program_text.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vel {

std::string messageBoxLayout(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // An option's line: indented, the option, a gap of two or more spaces,
    // what it does.
    const size_t name = line.find_first_not_of(' ');
    const size_t gap =
        name != std::string_view::npos && name > 0 ? line.find("  ", name) : std::string_view::npos;
    const size_t what =
        gap != std::string_view::npos ? line.find_first_not_of(' ', gap) : std::string_view::npos;
    if (what != std::string_view::npos) {
      out.append(line.substr(name, gap - name)).append(": ").append(line.substr(what));
    } else if (!out.empty() && out.back() == '\n' && out.size() >= 2 &&
               out[out.size() - 2] == ',' && !line.empty() && line[0] != ' ') {
      // A sentence broken after a comma goes on: the box wraps it itself.
      out.back() = ' ';
      out.append(line);
    } else {
      out.append(line);
    }
    if (end < text.size()) out.push_back('\n');
    start = end + 1;
  }
  return out;
}

#if defined(_WIN32)
namespace {

std::wstring wide(std::string_view text) {
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  }
  return out;
}

// A handle that leads somewhere: a console, a file or a pipe.
bool leadsSomewhere(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

bool writeTo(HANDLE handle, std::string_view text) {
  DWORD mode = 0;
  DWORD written = 0;
  if (::GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 whatever its code page.
    const std::wstring text16 = wide(text);
    return ::WriteConsoleW(handle, text16.data(), static_cast<DWORD>(text16.size()), &written,
                           nullptr) != 0;
  }
  return ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
             0 &&
         written == text.size();
}

}  // namespace

void showProgramText(std::string_view text, bool error, MessageBoxShower /*box*/) {
  // Redirected into a file or a pipe (or handed a console by whoever started
  // us): write there, as any program does.
  const HANDLE standard = ::GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (leadsSomewhere(standard) && writeTo(standard, text)) return;
  // Started from a command prompt: its console.
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      // The prompt came back before us; start on a line of our own.
      const bool shown = writeTo(console, "\n") && writeTo(console, text);
      ::CloseHandle(console);
      if (shown) return;
    }
  }
  // Started from Explorer, a shortcut or a file dropped onto the program.
  ::MessageBoxW(nullptr, wide(messageBoxLayout(text)).c_str(), L"Vel",
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

#else

void showProgramText(std::string_view text, bool error, MessageBoxShower box) {
  std::FILE* stream = error ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  // Written to the stream all the same, for whoever keeps the log.
  if (error && box != nullptr && ::isatty(STDERR_FILENO) == 0) {
    box(messageBoxLayout(text), true);
  }
}

#endif

}  // namespace vel
