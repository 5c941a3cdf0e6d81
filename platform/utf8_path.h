// File names as the game passes them around are UTF-8 text. On Windows the C
// library reads a plain char string in the system's code page, so a folder
// with letters beyond it (Jürgen, Ærøskøbing, 日本語) is missed or garbled.
// Every file is therefore opened through a std::filesystem::path made from
// the UTF-8 text, which reaches the system's wide-character calls.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The path a UTF-8 file name stands for.
std::filesystem::path utf8Path(std::string_view text);

// A path as UTF-8 text, for messages and for handing on as a char string.
// Never throws, whatever the path holds.
std::string utf8Text(const std::filesystem::path& path);

// std::fopen by path: the wide call on Windows.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// The program's arguments (without its own name) as UTF-8. On Windows argv
// holds them in the system's code page; they are taken afresh from the wide
// command line there.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace vel
