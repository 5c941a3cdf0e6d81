// Folders of the process's own under the system's temporary folder, for
// files that must not touch the player's (the saves of a demo being played).
// Each is made fresh and private under an unguessable name that carries the
// process's id (PREFIX-PID-XXXXXX); it goes when the object does, and when
// the process is told to end (SIGINT, SIGTERM) before that; the ones of a
// process that died without either are removed by the next one made with the
// same prefix. Folders of the same pattern made by anyone else are never
// entered, never removed and never in the way.
#pragma once
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vel {

class ScratchFolder {
 public:
  ScratchFolder() = default;
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Makes the folder, after removing stale ones of dead processes. `files`
  // are the names the folder may come to hold: those are what an ending
  // signal removes before the folder itself (what else is there stays for
  // the next start's sweep). False with the reason.
  bool create(const std::string& prefix, std::span<const std::string> files, std::string& why);
  const std::filesystem::path& path() const { return path_; }
  // Removes the folder and everything in it.
  void remove();

 private:
  std::filesystem::path path_;
  // Its entries on the list of what an ending signal removes.
  std::vector<int> listed_;
};

// Removes the folders PREFIX-PID-XXXXXX under `base` that belong to this
// user and whose process is gone. The sweep ScratchFolder::create makes.
void removeStaleScratchFolders(const std::filesystem::path& base, const std::string& prefix);

}  // namespace vel
