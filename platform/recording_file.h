// A file written as it grows (a demo being recorded), as safely as the saves
// are replaced: it is created fresh and exclusive under a name of its own
// beside its final name, so a link, a FIFO or anything else already under
// either name is never opened or followed; it is written only through the
// descriptor that created it; and it is renamed into place when its owner
// says it should stand, replacing whatever had the name then (a folder
// refuses). Until then the file that had the name stays whole, and a file
// never put in place is removed when it closes.
//
// Every append is whole or not at all: a short or failed write is cut back,
// so the file always ends after the last whole append, and it takes no more
// after that.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vel {

class RecordingFile {
 public:
  RecordingFile() = default;
  ~RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // Creates the fresh file beside `target`; false with the reason (a folder
  // in the target's place, a folder that cannot be written).
  bool create(const std::filesystem::path& target, std::string& why);
  bool isOpen() const;
  // Appends the bytes whole; false, with the file cut back to what it held
  // before, when they could not all be written (a full disk, a quota). After
  // a failure every append fails.
  bool append(std::string_view bytes);
  bool failed() const { return failed_; }
  // Why the append failed, in words.
  std::string failure() const;
  // Pushes what was written to the disk and renames the file over its final
  // name; writing goes on through the same descriptor. False with the reason;
  // the file then stays aside and is removed when it closes.
  bool putInPlace(std::string& why);
  bool placed() const { return placed_; }
  // Pushes the file to the disk and closes it; one never put in place is
  // removed.
  void close();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& aside() const { return aside_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path aside_;
  // The system's handle: a descriptor, or a HANDLE's bits on Windows.
  intptr_t handle_ = -1;
  uint64_t size_ = 0;
  int error_ = 0;
  // Its entry on the list of what an ending signal removes.
  int listed_ = -1;
  bool failed_ = false;
  bool placed_ = false;
};

// Whether `name` is one a RecordingFile for `target` writes aside under.
bool isRecordingAsideOf(const std::filesystem::path& target, const std::filesystem::path& name);

// Removes the files a recording for `target` left aside when its process was
// killed. Only for a target no other process records to at the same time
// (one the caller holds a lock for).
void removeStaleRecordings(const std::filesystem::path& target);

}  // namespace vel
