// Writing aside, syncing and renaming into place, for single files and for
// sets of files that must change together.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vel {
namespace {

#if defined(_WIN32)
// Creates the file, failing when anything already has its name.
int createNew(const std::filesystem::path& path) {
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long writeSome(int fd, const uint8_t* bytes, size_t size) {
  return _write(fd, bytes, static_cast<unsigned>(size < 0x40000000 ? size : 0x40000000));
}
bool syncFile(int fd) {
  return _commit(fd) == 0;
}
bool closeFile(int fd) {
  return _close(fd) == 0;
}
#else
int createNew(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
}
long writeSome(int fd, const uint8_t* bytes, size_t size) {
  return static_cast<long>(::write(fd, bytes, size));
}
bool syncFile(int fd) {
  return ::fsync(fd) == 0;
}
bool closeFile(int fd) {
  return ::close(fd) == 0;
}
#endif

bool writeAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const long wrote = writeSome(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

std::filesystem::file_type typeOf(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type();
}

// The folder a file lies in; empty means the working directory.
std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

std::filesystem::path asideOf(const std::filesystem::path& target) {
  std::filesystem::path aside = target;
  aside += ".tmp";
  return aside;
}

void removeAside(const std::filesystem::path& target) {
  const std::filesystem::path aside = asideOf(target);
  const std::filesystem::file_type type = typeOf(aside);
  if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink) {
    std::error_code ignored;
    std::filesystem::remove(aside, ignored);
  }
}

bool writeAside(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  // Whatever an interrupted write left under this name is stale. The new file
  // is made fresh, so a link left there cannot send the bytes elsewhere.
  removeAside(target);
  const std::filesystem::path aside = asideOf(target);
  const int fd = createNew(aside);
  if (fd < 0) return false;
  const bool written = writeAll(fd, bytes) && syncFile(fd);
  const bool closed = closeFile(fd);
  if (written && closed) return true;
  std::error_code ignored;
  std::filesystem::remove(aside, ignored);
  return false;
}

bool putInPlace(const std::filesystem::path& target) {
  const std::filesystem::path aside = asideOf(target);
#if defined(_WIN32)
  // Written through: the rename is on the disk when the call returns, which
  // stands in for syncing the folder.
  return MoveFileExW(aside.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return ::rename(aside.c_str(), target.c_str()) == 0;
#endif
}

bool syncFolder(const std::filesystem::path& folder) {
#if defined(_WIN32)
  (void)folder;
  return true;
#else
  const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool synced = ::fsync(fd) == 0;
  // Some file systems cannot sync a folder at all; their renames are as
  // durable as they get.
  if (!synced && (errno == EINVAL || errno == ENOTSUP)) synced = true;
  ::close(fd);
  return synced;
#endif
}

bool replaceFile(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  // A folder in the file's place would refuse the rename; anything else (a
  // link, say) is replaced.
  if (typeOf(target) == std::filesystem::file_type::directory) return false;
  if (!writeAside(target, bytes)) return false;
  if (!putInPlace(target)) {
    removeAside(target);
    return false;
  }
  return syncFolder(folderOf(target));
}

bool replaceFileSet(const std::filesystem::path& folder, const char* record,
                    std::span<const SetFile> files) {
  std::vector<const char*> names;
  for (const SetFile& file : files) names.push_back(file.name);
  // An earlier set left half in place must be whole before this one starts.
  finishFileSet(folder, record, names);

  const std::filesystem::path recordPath = folder / record;
  const auto discard = [&] {
    for (const SetFile& file : files) removeAside(folder / file.name);
    removeAside(recordPath);
    return false;
  };
  for (const SetFile& file : files) {
    const std::filesystem::path target = folder / file.name;
    if (typeOf(target) == std::filesystem::file_type::directory) return discard();
    if (!writeAside(target, file.bytes)) return discard();
  }
  // The new files' names must be on the disk before the record that vouches
  // for them.
  if (!syncFolder(folder)) return discard();

  std::string listing;
  for (const SetFile& file : files) listing += std::string(file.name) + "\n";
  const std::span<const uint8_t> recordBytes(reinterpret_cast<const uint8_t*>(listing.data()),
                                             listing.size());
  if (typeOf(recordPath) == std::filesystem::file_type::directory ||
      !writeAside(recordPath, recordBytes) || !putInPlace(recordPath)) {
    return discard();
  }
  // From here on the new set is decided; what a stop leaves undone, the next
  // finishFileSet does.
  bool whole = syncFolder(folder);
  for (const SetFile& file : files) whole = putInPlace(folder / file.name) && whole;
  whole = syncFolder(folder) && whole;
  if (!whole) return false;
  std::error_code error;
  std::filesystem::remove(recordPath, error);
  return !error && syncFolder(folder);
}

void finishFileSet(const std::filesystem::path& folder, const char* record,
                   std::span<const char* const> names) {
  const std::filesystem::path recordPath = folder / record;
  // A record never put in place commits nothing.
  removeAside(recordPath);
  if (typeOf(recordPath) != std::filesystem::file_type::regular) {
    for (const char* name : names) removeAside(folder / name);
    return;
  }
  bool whole = true;
  for (const char* name : names) {
    const std::filesystem::path target = folder / name;
    if (typeOf(asideOf(target)) == std::filesystem::file_type::regular) {
      whole = putInPlace(target) && whole;
    }
  }
  // The record goes only once every file of the set is in place and on the
  // disk; until then it keeps the set decided.
  if (!whole || !syncFolder(folder)) return;
  std::error_code ignored;
  std::filesystem::remove(recordPath, ignored);
  syncFolder(folder);
}

}  // namespace vel
