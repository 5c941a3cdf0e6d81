// Where the system keeps things for us: the program's own folder, and the
// player's folder for saves and settings.
#pragma once
#include <filesystem>

namespace vel {

class SystemFolders {
 public:
  virtual ~SystemFolders() = default;
  // The folder the running program was started from; empty when unknown.
  virtual std::filesystem::path programFolder() = 0;
  // The player's own folder for this game, created when missing; empty only
  // when the player has no home folder at all. A folder that could not be
  // created is still given, so that the failed save can name it.
  virtual std::filesystem::path userDataFolder() = 0;
};

}  // namespace vel
