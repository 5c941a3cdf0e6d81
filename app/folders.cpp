// Finding the game's folders: portable beside the pictures and sounds, or
// installed, with the saves and settings in the player's own data folder.
#include "app/folders.h"

#include <system_error>

namespace vel {

bool holdsGameData(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder / "Graphics", error) &&
         std::filesystem::is_directory(folder / "Sounds", error);
}

GameFolders chooseFolders(const std::filesystem::path& workingDir,
                          const std::filesystem::path& dataFromProgram, SystemFolders& system) {
  if (holdsGameData(workingDir)) return GameFolders{workingDir, workingDir, true};

  GameFolders folders{workingDir, workingDir, false};
  const std::filesystem::path program = system.programFolder();
  if (!program.empty()) {
    // The installed layout first, then the data lying beside the program
    // (a build tree, or an unpacked archive).
    const std::filesystem::path installed = (program / dataFromProgram).lexically_normal();
    if (holdsGameData(installed)) {
      folders.data = installed;
    } else if (holdsGameData(program)) {
      folders.data = program;
    }
  }
  // Without a folder of the player's own the saves stay where they always
  // were; a failed save there is reported like any other.
  const std::filesystem::path user = system.userDataFolder();
  if (!user.empty()) folders.saves = user;
  return folders;
}

}  // namespace vel
