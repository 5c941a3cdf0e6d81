// Replacing files so that a crash, a kill or a power cut leaves either the
// old contents or the new, never a torn file: the new bytes are written
// beside the final name and pushed to the disk, then renamed over it, and
// the folder is pushed to the disk where the system allows it. A set of
// files that only make sense together (the highscore names and their
// scores) is put in place through a small commit record, so that a stop at
// any step leaves the whole old set or the whole new one.
//
// Paths are std::filesystem::path throughout, opened as the system's own
// path type (wide characters on Windows), never through a narrow string.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace vel {

// The name a file's new contents are written under first: "NAME.tmp".
std::filesystem::path asideOf(const std::filesystem::path& target);

// Writes the bytes whole under asideOf(target) and pushes them to the disk.
// False, with nothing left behind, when it could not.
bool writeAside(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// Renames the file written aside over `target`, replacing it in one step.
bool putInPlace(const std::filesystem::path& target);

// Pushes a folder's entries (new names, renames, removals) to the disk.
// Where the system offers no way to (Windows, whose renames above are
// written through), this does nothing and succeeds.
bool syncFolder(const std::filesystem::path& folder);

// Removes a file written aside and left behind. Only a regular file goes: a
// folder of that name is not ours to delete.
void removeAside(const std::filesystem::path& target);

// The whole replacement of one file. A folder standing in the file's place
// is not replaced; any failure leaves the old file as it was.
bool replaceFile(const std::filesystem::path& target, std::span<const uint8_t> bytes);

struct SetFile {
  const char* name;  // inside the set's folder
  std::span<const uint8_t> bytes;
};

// Replaces every file of the set, in `folder`, as one: each is written aside
// and synced, then the commit record `record` is put in place, then the
// files are renamed over their old names, and last the record goes. Until
// the record is in place a stop leaves the old set; from then on the next
// finishFileSet completes the new one. False when the new set could not be
// committed (the old one stands) or not put wholly in place (the record
// stays, for finishFileSet to complete).
bool replaceFileSet(const std::filesystem::path& folder, const char* record,
                    std::span<const SetFile> files);

// Completes a replacement that a stop interrupted after its record was in
// place, or discards one interrupted before: call it before reading the set.
// `names` are the set's file names, as given to replaceFileSet.
void finishFileSet(const std::filesystem::path& folder, const char* record,
                   std::span<const char* const> names);

}  // namespace vel
