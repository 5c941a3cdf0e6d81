#include "platform/program_text.h"

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>

#include <string>
#endif

namespace vel {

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

void showProgramText(std::string_view text, bool error) {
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
  // Started from Explorer or a shortcut.
  ::MessageBoxW(nullptr, wide(text).c_str(), L"Vel",
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

#else

void showProgramText(std::string_view text, bool error) {
  std::FILE* stream = error ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

#endif

}  // namespace vel
