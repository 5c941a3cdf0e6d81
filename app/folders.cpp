// Finding the game's folders: portable beside the pictures and sounds, or
// installed, with the saves and settings in the player's own data folder.
#include "app/folders.h"

#include <system_error>

#include "platform/replace_file.h"

namespace vel {

bool holdsGameData(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder / "Graphics", error) &&
         std::filesystem::is_directory(folder / "Sounds", error);
}

bool canWriteIn(const std::filesystem::path& folder) {
  // Written as a save is, so that whatever stops a save stops this.
  const std::filesystem::path probe = folder / ".vel-write-test";
  const bool written = writeAside(probe, {});
  removeAside(probe);
  return written;
}

GameFolders chooseFolders(const std::filesystem::path& dataFromProgram, SystemFolders& system) {
  const std::filesystem::path program = system.programFolder();
  if (!program.empty() && holdsGameData(program)) {
    GameFolders folders{program, program, true};
    // A game unpacked where the player may not write (under Program Files,
    // on a read-only medium) keeps its saves and settings in the player's
    // own folder instead, without a word. Where that cannot be written
    // either, they stay here, and a failed save names this folder.
    if (!canWriteIn(program)) {
      const std::filesystem::path user = system.userDataFolder();
      if (!user.empty() && canWriteIn(user)) folders.saves = user;
    }
    return folders;
  }

  GameFolders folders;
  if (!program.empty()) folders.data = (program / dataFromProgram).lexically_normal();
  folders.saves = system.userDataFolder();
  return folders;
}

}  // namespace vel
