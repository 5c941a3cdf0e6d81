// Which folders the game reads its pictures and sounds from and keeps its
// saves and settings in.
//
// Portable: when Graphics/ and Sounds/ lie beside the program itself (the
// build folder, an unpacked Windows archive), that folder is used for
// everything. Installed: the pictures and sounds come from the data folder
// found relative to the program (so an unpacked tree works wherever it lies),
// the saves and settings from the player's own folder. The working directory
// plays no part: a game started in a folder that happens to hold Graphics/
// and Sounds/ never takes that folder over, and an installed game never
// writes beside its data.
#pragma once
#include <filesystem>

#include "platform/system_folders.h"

namespace vel {

struct GameFolders {
  // Where the pictures and sounds are looked for; empty when the program's
  // own folder is unknown.
  std::filesystem::path data;
  // Where the saves and settings live; empty when there is no such folder
  // (no home folder at all), and then nothing is kept.
  std::filesystem::path saves;
  bool portable = false;
};

// Graphics/ and Sounds/ are both there.
bool holdsGameData(const std::filesystem::path& folder);

// `dataFromProgram` is the installed data folder relative to the program's
// folder (e.g. "../share/vel"). When the data is missing there too, that is
// still the folder given, so that start-up names it in its error.
GameFolders chooseFolders(const std::filesystem::path& dataFromProgram, SystemFolders& system);

}  // namespace vel
