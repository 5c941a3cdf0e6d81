// Reading the game's files (pictures, sounds, saves) safely: only a regular
// file is read. A FIFO, a device or a folder put in a file's place would
// otherwise block start-up for ever or never end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vel {

// Reads at most `limit` bytes from the start of a regular file. False when
// the file cannot be opened, is not a regular file or cannot be read.
bool readRegularFilePrefix(const std::filesystem::path& path, size_t limit,
                           std::vector<uint8_t>& out);

// Reads a whole regular file; false as above, and when it holds more than
// `limit` bytes.
bool readRegularFile(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>& out);

}  // namespace vel
