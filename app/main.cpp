// The game on the desktop: SDL2 behind our own platform interfaces.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/folders.h"
#include "app/options.h"
#include "app/settings.h"
#include "platform/program_text.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/silent_sound.h"
#include "platform/utf8_path.h"
#include "program/program.h"
#include "replay/demo.h"

namespace {

// The last session, kept in the save folder as a demo to share after the
// fact; each session replaces it.
constexpr const char* kLastSessionDemo = "last-session.demo";
// Exit statuses of a demo watched with --demo that did not run true, and of
// one stopped (or cut short) before its last frame, which cannot be checked.
constexpr int kDemoDiffers = 4;
constexpr int kDemoUnchecked = 5;
// How long a watched demo's verdict stays on screen, unless a key ends it.
constexpr uint32_t kVerdictMs = 5000;

// A fresh folder for a watched demo's saves, so the player's own stay
// untouched.
bool makeScratchFolder(std::filesystem::path& out) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    out = base / ("vel-demo-" + std::to_string(static_cast<unsigned>(std::rand())) + "-" +
                  std::to_string(attempt));
    if (std::filesystem::create_directory(out, error)) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const vel::Options options = vel::parseOptions(vel::utf8Arguments(argc, argv));
  switch (options.action) {
    case vel::Options::Action::Help:
      vel::showProgramText(vel::kUsageText, false);
      return 0;
    case vel::Options::Action::Version:
      vel::showProgramText(std::string("vel ") + VEL_VERSION + "\n", false);
      return 0;
    case vel::Options::Action::Usage:
      vel::showProgramText("vel: " + options.error + "\n" + vel::kUsageText, true);
      return 2;
    case vel::Options::Action::Play:
      break;
  }

  // A demo to watch is read, and a demo to record is opened, before the
  // window opens: a bad file ends the program here, with its reason.
  vel::Script demo;
  vel::DemoRecorder recorder;
  std::string why;
  if (!options.demoPath.empty()) {
    std::string text;
    vel::ScriptError error;
    if (!vel::readScriptText(options.demoPath, text, why)) {
      std::fprintf(stderr, "vel: %s\n", why.c_str());
      return 2;
    }
    if (!vel::parseScript(text, demo, error)) {
      std::fprintf(stderr, "vel: %s line %d: %s\n", options.demoPath.c_str(), error.line,
                   error.message.c_str());
      return 2;
    }
    if (!demo.isDemo()) {
      std::fprintf(stderr, "vel: %s is a replay script, not a demo (it has no 'demo' line)\n",
                   options.demoPath.c_str());
      return 2;
    }
  }
  if (!options.recordPath.empty() && !recorder.open(vel::utf8Path(options.recordPath), why)) {
    std::fprintf(stderr, "vel: %s\n", why.c_str());
    return 2;
  }
  const bool watching = demo.isDemo();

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
                   vel::utf8Text(folders.data).c_str(), error.message().c_str());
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
  vel::SoundDevice& sound = options.noSound ? static_cast<vel::SoundDevice&>(silent) : sdl.sound();
  vel::DemoPlayer player(demo, sdl.windows(), sdl.presenter());
  vel::Platform platform = watching
                               ? player.wrap(sdl.images(), sound)
                               : vel::Platform{sdl.windows(), sdl.presenter(), sdl.images(), sound};
  auto program = std::make_unique<vel::Program>(platform);
  program->saveFolder = folders.saves;
  program->savesKept = !folders.saves.empty();
  program->dataFolder = folders.data;
  program->soundBank.soundOn = !options.noSound && settings.sound ? 1 : 0;

  std::filesystem::path scratch;
  if (watching) {
    // The demo's saves, in a folder of their own; the player's saves,
    // settings and last session stay as they are.
    if (!makeScratchFolder(scratch) || !vel::writeDemoSaves(scratch, demo.demo.saves, why)) {
      std::fprintf(stderr, "vel: cannot make a folder for the demo's saves\n");
      if (!scratch.empty()) std::filesystem::remove_all(scratch, error);
      return 1;
    }
    program->saveFolder = scratch;
    // The sound switch is part of the game's state; --no-sound only keeps
    // the device closed.
    program->soundBank.soundOn = demo.demo.soundOn ? 1 : 0;
    player.attach(*program);
    player.verdictTicks = static_cast<int>(kVerdictMs / vel::DemoPlayer::kVerdictTickMs);
    // Told as the verdict goes up, not only once it has been read.
    player.onEnd = [&] {
      std::fprintf(stderr, "vel: %s: %s\n", options.demoPath.c_str(), player.report().c_str());
    };
  } else {
    if (options.recordPath.empty() && !recorder.open(folders.saves / kLastSessionDemo, why)) {
      std::fprintf(stderr, "Vel: the last session is not kept: %s\n", why.c_str());
    }
    recorder.attach(*program);
  }
  const int exitCode = program->run(1);
  recorder.finish();

  if (watching) {
    program.reset();
    std::filesystem::remove_all(scratch, error);
    if (exitCode != 0) return exitCode;
    player.finish();
    switch (player.outcome()) {
      case vel::DemoPlayer::Outcome::True:
        return 0;
      case vel::DemoPlayer::Outcome::Differs:
        return kDemoDiffers;
      case vel::DemoPlayer::Outcome::Stopped:
        return kDemoUnchecked;
    }
  }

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
      std::fprintf(stderr, "Vel: cannot write the settings to %s\n",
                   vel::utf8Text(settingsFile).c_str());
    }
  }
  program.reset();
  return exitCode;
}
