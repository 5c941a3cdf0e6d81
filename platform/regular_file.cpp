// Reading regular files only, without blocking, up to a limit.
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/prefaulted.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vel {
namespace {

#if defined(_WIN32)
int openForReading(const std::filesystem::path& path) {
  return _wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
// The size of a regular file; -1 for anything else.
int64_t regularSize(int fd) {
  struct _stat64 info;
  if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return info.st_size;
}
long readSome(int fd, uint8_t* buffer, size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(size < 0x40000000 ? size : 0x40000000));
}
void closeFile(int fd) {
  _close(fd);
}
#else
int openForReading(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
// The size of a regular file; -1 for anything else.
int64_t regularSize(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return info.st_size;
}
long readSome(int fd, uint8_t* buffer, size_t size) {
  return static_cast<long>(::read(fd, buffer, size));
}
void closeFile(int fd) {
  ::close(fd);
}
#endif

// Reads until `wanted` bytes or the end of the file.
bool readUpTo(const std::filesystem::path& path, size_t wanted, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = openForReading(path);
  if (fd < 0) return false;
  const int64_t size = regularSize(fd);
  bool ok = size >= 0;
  // Room for the whole file and one byte more at once: the byte past its end
  // is where the end of the file shows. A file that grows while it is read
  // grows the buffer a step at a time.
  size_t have = 0;
  if (ok) resizePrefaulted(out, std::min(wanted, static_cast<size_t>(size) + 1));
  constexpr size_t kStep = size_t{64} * 1024;
  while (ok && have < wanted) {
    if (have == out.size()) out.resize(std::min(wanted, have + kStep));
    const long got = readSome(fd, out.data() + have, out.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    have += static_cast<size_t>(got);
  }
  closeFile(fd);
  out.resize(ok ? have : 0);
  return ok;
}

}  // namespace

bool readRegularFilePrefix(const std::filesystem::path& path, size_t limit,
                           std::vector<uint8_t>& out) {
  return readUpTo(path, limit, out);
}

bool readRegularFile(const std::filesystem::path& path, size_t limit, std::vector<uint8_t>& out) {
  // One byte past the limit tells a file of exactly `limit` bytes from a larger one.
  if (limit == SIZE_MAX || !readUpTo(path, limit + 1, out)) return false;
  if (out.size() <= limit) return true;
  out.clear();
  return false;
}

}  // namespace vel
