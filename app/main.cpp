// The game on the desktop: SDL2 behind our own platform interfaces.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/folders.h"
#include "app/options.h"
#include "app/program.h"
#include "app/settings.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/silent_sound.h"

int main(int argc, char** argv) {
  const vel::Options options = vel::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  switch (options.action) {
    case vel::Options::Action::Help:
      std::fputs(vel::kUsageText, stdout);
      return 0;
    case vel::Options::Action::Version:
      std::printf("vel %s\n", VEL_VERSION);
      return 0;
    case vel::Options::Action::Usage:
      std::fprintf(stderr, "vel: %s\n%s", options.error.c_str(), vel::kUsageText);
      return 2;
    case vel::Options::Action::Play:
      break;
  }

  vel::SdlPlatform sdl;
  const vel::GameFolders folders = vel::chooseFolders(VEL_DATA_FROM_PROGRAM, sdl.folders());
  // The pictures and sounds are named relative to the data folder. Where it
  // cannot be entered the game must not go on to read whatever the working
  // directory holds.
  std::error_code error;
  if (folders.data.empty()) {
    std::fprintf(stderr, "Vel: cannot tell where the program lies, nor so its pictures\n");
  } else {
    std::filesystem::current_path(folders.data, error);
    if (error) {
      std::fprintf(stderr, "Vel: cannot load the pictures and sounds from %s: %s\n",
                   folders.data.string().c_str(), error.message().c_str());
    }
  }
  if (folders.data.empty() || error) {
    sdl.windows().messageBox(vel::kGraphicsErrorText, vel::kGraphicsErrorCaption, vel::kBoxOk);
    return 1;
  }
  if (folders.saves.empty()) {
    std::fprintf(stderr, "Vel: no home folder: the highscores and settings are not kept\n");
  }

  const std::filesystem::path settingsFile =
      folders.saves.empty() ? std::filesystem::path() : folders.saves / vel::kSettingsFile;
  bool settingsWhole = false;
  const vel::Settings settings =
      settingsFile.empty() ? vel::Settings{} : vel::loadSettings(settingsFile, &settingsWhole);
  vel::WindowChoice choice{settings.fullScreen, settings.scale};
  if (options.fullScreen >= 0) choice.fullScreen = options.fullScreen != 0;
  if (options.scale > 0) choice.scale = options.scale;
  sdl.chooseWindow(choice);

  vel::SilentSound silent;
  vel::Platform platform{sdl.windows(), sdl.presenter(), sdl.images(),
                         options.noSound ? static_cast<vel::SoundDevice&>(silent) : sdl.sound()};
  auto program = std::make_unique<vel::Program>(platform);
  program->saveFolder = folders.saves;
  program->savesKept = !folders.saves.empty();
  program->dataFolder = folders.data;
  program->soundBank.soundOn = !options.noSound && settings.sound ? 1 : 0;
  const int exitCode = program->run(1);

  if (exitCode == 0 && !settingsFile.empty()) {
    // Remember what the player changed while playing; a choice made on the
    // command line holds for this run only.
    vel::Settings next = settings;
    const vel::WindowChoice atQuit = sdl.windowAtQuit();
    if (atQuit.fullScreen != choice.fullScreen) next.fullScreen = atQuit.fullScreen;
    if (atQuit.scale > 0) next.scale = atQuit.scale;
    if (!options.noSound) next.sound = program->soundBank.soundOn != 0;
    // A missing, damaged or foreign file is written anew; a whole one only
    // when something changed, so that the player's own comments stay.
    if ((next != settings || !settingsWhole) && !vel::saveSettings(settingsFile, next)) {
      std::fprintf(stderr, "Vel: cannot write the settings to %s\n", settingsFile.string().c_str());
    }
  }
  program.reset();
  return exitCode;
}
