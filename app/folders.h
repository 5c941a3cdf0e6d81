// Which folders the game reads its pictures and sounds from and keeps its
// saves and settings in.
//
// Portable: a working directory holding Graphics/ and Sounds/ is used for
// everything, as the game has always done. Installed: the pictures and sounds
// come from the data folder found beside the program (so an unpacked tree
// works wherever it lies), the saves and settings from the player's folder.
#pragma once
#include <filesystem>

#include "platform/system_folders.h"

namespace vel {

struct GameFolders {
  std::filesystem::path data;
  std::filesystem::path saves;
  bool portable = false;
};

// Graphics/ and Sounds/ are both there.
bool holdsGameData(const std::filesystem::path& folder);

// `dataFromProgram` is the installed data folder relative to the program's
// folder (e.g. "../share/vel"). With no data found anywhere, the working
// directory stays the data folder, and start-up reports the missing files.
GameFolders chooseFolders(const std::filesystem::path& workingDir,
                          const std::filesystem::path& dataFromProgram, SystemFolders& system);

}  // namespace vel
