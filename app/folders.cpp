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

GameFolders chooseFolders(const std::filesystem::path& dataFromProgram, SystemFolders& system) {
  const std::filesystem::path program = system.programFolder();
  if (!program.empty() && holdsGameData(program)) return GameFolders{program, program, true};

  GameFolders folders;
  if (!program.empty()) folders.data = (program / dataFromProgram).lexically_normal();
  folders.saves = system.userDataFolder();
  return folders;
}

}  // namespace vel
