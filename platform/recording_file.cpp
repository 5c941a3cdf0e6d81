// A recording written aside under a fresh name and renamed into place.
#include "platform/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/end_signals.h"
#include "platform/replace_file.h"
#include "platform/utf8_path.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vel {
namespace {

// The aside name: the final name, a dot, 16 hex digits and ".tmp".
constexpr size_t kTagDigits = 16;
constexpr const char* kAsideEnd = ".tmp";
// Names are drawn afresh until one is free; taken names this many times in a
// row mean something else is wrong with the folder.
constexpr int kAttempts = 16;

std::filesystem::path asideName(const std::filesystem::path& target, uint64_t tag) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix = ".";
  for (size_t i = 0; i < kTagDigits; ++i) suffix += kHex[(tag >> (4 * (kTagDigits - 1 - i))) & 15];
  suffix += kAsideEnd;
  std::filesystem::path aside = target;
  aside += suffix;
  return aside;
}

std::string reasonOf(int error) {
  return std::generic_category().message(error);
}

bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() ==
         std::filesystem::file_type::directory;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

#if defined(_WIN32)
constexpr intptr_t kClosed = -1;

// Opened for writing, sharing reads (to look at it) and deletes (so that it
// can be renamed while open); CREATE_NEW fails when anything has the name.
intptr_t createNew(const std::filesystem::path& path, int& error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS ? EEXIST
                                                                                          : EACCES;
    return kClosed;
  }
  return reinterpret_cast<intptr_t>(file);
}
HANDLE handleOf(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr): a HANDLE's bits
}
bool writeAll(intptr_t handle, std::string_view bytes, int& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t left = bytes.size() - done;
    const DWORD chunk = static_cast<DWORD>(left < 0x40000000 ? left : 0x40000000);
    DWORD wrote = 0;
    if (WriteFile(handleOf(handle), bytes.data() + done, chunk, &wrote, nullptr) == 0 ||
        wrote == 0) {
      const DWORD code = GetLastError();
      error = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
      return false;
    }
    done += wrote;
  }
  return true;
}
void cutBack(intptr_t handle, uint64_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(handleOf(handle), at, nullptr, FILE_BEGIN) != 0) {
    SetEndOfFile(handleOf(handle));
  }
}
bool syncHandle(intptr_t handle) {
  return FlushFileBuffers(handleOf(handle)) != 0;
}
void closeHandle(intptr_t handle) {
  CloseHandle(handleOf(handle));
}
bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
      0) {
    return true;
  }
  error = EACCES;
  return false;
}
#else
constexpr intptr_t kClosed = -1;

intptr_t createNew(const std::filesystem::path& path, int& error) {
  // O_EXCL makes the name ours alone: an existing file, link or FIFO fails
  // the call instead of being opened.
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) error = errno;
  return fd;
}
bool writeAll(intptr_t handle, std::string_view bytes, int& error) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote =
        ::write(static_cast<int>(handle), bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}
void cutBack(intptr_t handle, uint64_t size) {
  if (::ftruncate(static_cast<int>(handle), static_cast<off_t>(size)) == 0) {
    ::lseek(static_cast<int>(handle), static_cast<off_t>(size), SEEK_SET);
  }
}
bool syncHandle(intptr_t handle) {
  return ::fsync(static_cast<int>(handle)) == 0;
}
void closeHandle(intptr_t handle) {
  ::close(static_cast<int>(handle));
}
bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
  // rename replaces a link or a FIFO itself, never what it points at.
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}
#endif

}  // namespace

RecordingFile::~RecordingFile() {
  close();
}

bool RecordingFile::isOpen() const {
  return handle_ != kClosed;
}

bool RecordingFile::create(const std::filesystem::path& target, std::string& why) {
  close();
  target_ = target;
  placed_ = false;
  failed_ = false;
  size_ = 0;
  error_ = 0;
  if (isFolder(target)) {
    why = utf8Text(target) + " is a folder";
    return false;
  }
  std::random_device device;
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const uint64_t tag = (static_cast<uint64_t>(device()) << 32) ^ device();
    aside_ = asideName(target, tag);
    handle_ = createNew(aside_, error);
    if (handle_ != kClosed) {
      // A start told to end while it waits (on a message box) leaves nothing.
      listed_ = removeAtEnd(aside_, false);
      return true;
    }
    if (error != EEXIST) break;
  }
  why = "cannot write the demo " + utf8Text(target) + ": " + reasonOf(error);
  aside_.clear();
  return false;
}

bool RecordingFile::append(std::string_view bytes) {
  if (!isOpen() || failed_) return false;
  if (writeAll(handle_, bytes, error_)) {
    size_ += bytes.size();
    return true;
  }
  // Whatever part went out is taken back, so the file ends after the last
  // whole append and stays readable.
  failed_ = true;
  cutBack(handle_, size_);
  return false;
}

std::string RecordingFile::failure() const {
  return reasonOf(error_);
}

bool RecordingFile::putInPlace(std::string& why) {
  if (!isOpen()) {
    why = "the demo " + utf8Text(target_) + " is not open";
    return false;
  }
  if (placed_) return true;
  if (isFolder(target_)) {
    why = utf8Text(target_) + " is a folder";
    return false;
  }
  // The bytes under the new name reach the disk before the name replaces the
  // old file.
  syncHandle(handle_);
  int error = 0;
  if (!renameOver(aside_, target_, error)) {
    why = "cannot put the demo in place as " + utf8Text(target_) + ": " + reasonOf(error);
    return false;
  }
  placed_ = true;
  forgetAtEnd(listed_);
  listed_ = -1;
  syncFolder(folderOf(target_));
  return true;
}

void RecordingFile::close() {
  if (!isOpen()) return;
  syncHandle(handle_);
  closeHandle(handle_);
  handle_ = kClosed;
  if (!placed_) {
    std::error_code ignored;
    std::filesystem::remove(aside_, ignored);
    forgetAtEnd(listed_);
    listed_ = -1;
  }
}

bool isRecordingAsideOf(const std::filesystem::path& target, const std::filesystem::path& name) {
  const std::string stem = utf8Text(target.filename()) + ".";
  const std::string text = utf8Text(name.filename());
  const size_t endSize = std::strlen(kAsideEnd);
  if (text.size() != stem.size() + kTagDigits + endSize) return false;
  if (text.compare(0, stem.size(), stem) != 0) return false;
  if (text.compare(text.size() - endSize, endSize, kAsideEnd) != 0) return false;
  for (size_t i = stem.size(); i < stem.size() + kTagDigits; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

void removeStaleRecordings(const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folderOf(target), error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (!isRecordingAsideOf(target, entry->path())) continue;
    // Only a file or link goes: a folder of that name is not ours.
    std::error_code ignored;
    const std::filesystem::file_type type = entry->symlink_status(ignored).type();
    if (type == std::filesystem::file_type::regular ||
        type == std::filesystem::file_type::symlink) {
      std::filesystem::remove(entry->path(), ignored);
    }
  }
}

}  // namespace vel
