#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vel {
namespace {

#if defined(_WIN32)
int openForReading(const char* path) {
  return _open(path, _O_RDONLY | _O_BINARY);
}
bool isRegular(int fd) {
  struct _stat64 info;
  return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}
long readSome(int fd, uint8_t* buffer, size_t size) {
  return _read(fd, buffer, static_cast<unsigned>(size < 0x40000000 ? size : 0x40000000));
}
void closeFile(int fd) {
  _close(fd);
}
#else
int openForReading(const char* path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that never comes.
  return ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
bool isRegular(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
long readSome(int fd, uint8_t* buffer, size_t size) {
  return static_cast<long>(::read(fd, buffer, size));
}
void closeFile(int fd) {
  ::close(fd);
}
#endif

// Reads until `wanted` bytes or the end of the file.
bool readUpTo(const char* path, size_t wanted, std::vector<uint8_t>& out) {
  out.clear();
  const int fd = openForReading(path);
  if (fd < 0) return false;
  bool ok = isRegular(fd);
  constexpr size_t kStep = size_t{64} * 1024;
  while (ok && out.size() < wanted) {
    const size_t before = out.size();
    const size_t step = wanted - before < kStep ? wanted - before : kStep;
    out.resize(before + step);
    const long got = readSome(fd, out.data() + before, step);
    if (got < 0 && errno == EINTR) {
      out.resize(before);
      continue;
    }
    out.resize(before + (got > 0 ? static_cast<size_t>(got) : 0));
    if (got <= 0) {
      ok = got == 0;
      break;
    }
  }
  closeFile(fd);
  if (!ok) out.clear();
  return ok;
}

}  // namespace

bool readRegularFilePrefix(const char* path, size_t limit, std::vector<uint8_t>& out) {
  return path != nullptr && readUpTo(path, limit, out);
}

bool readRegularFile(const char* path, size_t limit, std::vector<uint8_t>& out) {
  // One byte past the limit tells a file of exactly `limit` bytes from a larger one.
  if (path == nullptr || limit == SIZE_MAX || !readUpTo(path, limit + 1, out)) return false;
  if (out.size() <= limit) return true;
  out.clear();
  return false;
}

}  // namespace vel
