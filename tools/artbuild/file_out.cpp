// Writing the art build's output files.
#include "artbuild/file_out.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vel::art {

void writeFile(const std::string& path, const std::string& bytes) {
  // Clearing errno first means a failure that sets no errno reports "write failed", not a reason
  // left over from an earlier call.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const bool opened = static_cast<bool>(out);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    // Saved before remove, which could overwrite errno.
    const int err = errno;
    // Only a file this call opened and truncated is removed; if opening failed, whatever was at
    // the path is left alone.
    if (opened) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
    throw std::runtime_error("cannot write " + path + ": " +
                             (err != 0 ? std::strerror(err) : "write failed"));
  }
}

}  // namespace vel::art
