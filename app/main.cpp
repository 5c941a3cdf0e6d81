// The game on the desktop: SDL2 behind our own platform interfaces.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/compete.h"
#include "app/folders.h"
#include "app/options.h"
#include "app/settings.h"
#include "app/table_client.h"
#include "platform/folder_lock.h"
#include "platform/program_text.h"
#include "platform/recording_file.h"
#include "platform/scratch_folder.h"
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
// Exit statuses of --submit: the table refused the game, or no answer came.
constexpr int kSubmitRejected = 3;
constexpr int kSubmitNoAnswer = 6;

// Says so when the demo being recorded cannot be written: on standard error,
// and in a box, since a game started from the desktop's menu has none.
void tellDemoFailure(vel::Program& program, const std::filesystem::path& file,
                     const std::string& why) {
  std::fprintf(stderr, "Vel: %s\n", why.c_str());
  const std::string text = std::string(vel::kDemoErrorText) + "\n" + vel::utf8Text(file);
  program.windows.messageBox(text.c_str(), vel::kSoundErrorCaption,
                             vel::kBoxIconError | vel::kBoxSetForeground);
}

// A file the player named that cannot be used: said where the player looks
// (a message box when started from a menu, Explorer or a file manager), and
// the program ends with status 2, as for a bad option.
int refuseFile(const std::string& why) {
  vel::showProgramText("vel: " + why + "\n", true, vel::showSdlMessageBox);
  return 2;
}

// compete-YYYYMMDD-HHMMSS.demo in the save folder, at the local time the
// session started; a second one in the same second gets a number.
std::filesystem::path competeDemoPath(const std::filesystem::path& saves) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path path = saves / (std::string("compete-") + stamp + ".demo");
  std::error_code error;
  for (int n = 2; std::filesystem::exists(path, error) && n < 100; ++n) {
    path = saves / (std::string("compete-") + stamp + "-" + std::to_string(n) + ".demo");
  }
  return path;
}

// The table named on the command line or in the settings; empty, with the
// reason said, where neither names one.
std::string chooseTable(const vel::Options& options, const vel::GameFolders& folders) {
  vel::Settings settings;
  if (!folders.saves.empty()) settings = vel::loadSettings(folders.saves / vel::kSettingsFile);
  return vel::tableAddress(options.tableUrl, settings.table);
}

// vel --submit FILE: sends a demo already recorded and says the verdict.
int submitDemo(const vel::Options& options, const vel::GameFolders& folders) {
  std::string text;
  std::string why;
  if (!vel::readScriptText(options.submitPath, text, why)) return refuseFile(why);
  const std::string table = chooseTable(options, folders);
  if (table.empty()) {
    return refuseFile("no highscore table to send " + options.submitPath +
                      " to: give --table URL, or put table = URL into " +
                      vel::utf8Text(folders.saves / vel::kSettingsFile));
  }
  const vel::TableOutcome outcome = vel::submitToTable(table, text);
  const std::string line = "vel: " + options.submitPath + ": " + vel::outcomeLine(outcome) + "\n";
  switch (outcome.kind) {
    case vel::TableOutcome::Kind::Accepted:
      vel::showProgramText(line, false);
      return 0;
    case vel::TableOutcome::Kind::Rejected:
      vel::showProgramText(line, true, vel::showSdlMessageBox);
      return kSubmitRejected;
    case vel::TableOutcome::Kind::NoAnswer:
      break;
  }
  vel::showProgramText(line, true, vel::showSdlMessageBox);
  return kSubmitNoAnswer;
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
      vel::showProgramText("vel: " + options.error + "\n" + vel::kUsageText, true,
                           vel::showSdlMessageBox);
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
    if (!vel::readScriptText(options.demoPath, text, why)) return refuseFile(why);
    if (!vel::parseScript(text, demo, error)) {
      return refuseFile(options.demoPath + " line " + std::to_string(error.line) + ": " +
                        error.message);
    }
    if (!demo.isDemo()) {
      return refuseFile(options.demoPath +
                        " is a replay script, not a demo (it has no 'demo' line)");
    }
  }
  if (!options.recordPath.empty() && !recorder.open(vel::utf8Path(options.recordPath), why)) {
    return refuseFile(why);
  }
  const bool watching = demo.isDemo();
  const bool competing = options.compete;

  vel::SdlPlatform sdl;
  const vel::GameFolders folders = vel::chooseFolders(VEL_DATA_FROM_PROGRAM, sdl.folders());
  if (!options.submitPath.empty()) return submitDemo(options, folders);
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

  // One game per save folder: a second one would interleave its last session
  // with this one's and overwrite its highscores. A watched demo keeps to a
  // folder of its own and is never held back, and so is a table game, whose
  // only file there is a demo of a name of its own.
  vel::FolderLock lock;
  bool lockHeld = false;
  if (!watching && !competing && !folders.saves.empty()) {
    vel::listenForComeForward();
    switch (lock.take(folders.saves, why)) {
      case vel::FolderLock::Outcome::Held:
        lockHeld = true;
        break;
      case vel::FolderLock::Outcome::Busy:
        std::fprintf(stderr, "%s\n", vel::kAlreadyRunningText);
        vel::askToComeForward(lock.holder());
        sdl.windows().messageBox(vel::kAlreadyRunningText, vel::kSoundErrorCaption,
                                 vel::kBoxIconError);
        return 1;
      case vel::FolderLock::Outcome::Failed:
        std::fprintf(stderr, "Vel: %s: another game is not kept from the same saves\n",
                     why.c_str());
        break;
    }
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
  vel::CompeteSession compete(sdl.windows(), recorder);
  vel::Platform platform = watching ? player.wrap(sdl.images(), sound)
                           : competing
                               ? compete.wrap(sdl.presenter(), sdl.images(), sound)
                               : vel::Platform{sdl.windows(), sdl.presenter(), sdl.images(), sound};
  auto program = std::make_unique<vel::Program>(platform);
  program->saveFolder = folders.saves;
  program->savesKept = !folders.saves.empty();
  program->dataFolder = folders.data;
  program->soundBank.soundOn = !options.noSound && settings.sound ? 1 : 0;

  vel::ScratchFolder scratch;
  std::filesystem::path competeDemo;
  if (competing) {
    // A table game starts as on a fresh install: no saves, in a folder of
    // its own that goes with the session. The player's saves, settings and
    // last session stay as they are.
    const std::vector<std::string> files = vel::demoScratchFiles();
    if (!scratch.create("vel-compete", files, why)) {
      std::fprintf(stderr, "vel: cannot make a folder for the table game's saves: %s\n",
                   why.c_str());
      return 1;
    }
    program->saveFolder = scratch.path();
    program->savesKept = true;
    recorder.keepText = true;
    recorder.keep = vel::DemoRecorder::Keep::FromTheFirstGame;
    if (!folders.saves.empty()) {
      competeDemo = competeDemoPath(folders.saves);
      if (!recorder.open(competeDemo, why)) {
        std::fprintf(stderr, "Vel: the table game is not kept: %s\n", why.c_str());
        competeDemo.clear();
      }
    }
    recorder.onFailure = [&program, competeDemo](const std::string& failure) {
      tellDemoFailure(*program, competeDemo, failure);
    };
    compete.table = chooseTable(options, folders);
    compete.demoFile = competeDemo;
    compete.onVerdict = [&competeDemo](const vel::TableOutcome& outcome) {
      std::fprintf(stderr, "vel: %s: %s\n", vel::utf8Text(competeDemo).c_str(),
                   vel::outcomeLine(outcome).c_str());
    };
    compete.attach(*program);
  } else if (watching) {
    // The demo's saves, in a folder of their own; the player's saves,
    // settings and last session stay as they are.
    const std::vector<std::string> files = vel::demoScratchFiles();
    if (!scratch.create("vel-demo", files, why) ||
        !vel::writeDemoSaves(scratch.path(), demo.demo.saves, why)) {
      std::fprintf(stderr, "vel: cannot make a folder for the demo's saves: %s\n", why.c_str());
      return 1;
    }
    program->saveFolder = scratch.path();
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
    std::filesystem::path recording = vel::utf8Path(options.recordPath);
    if (options.recordPath.empty() && !folders.saves.empty()) {
      // The last session replaces the one before only once a game has
      // started in it; a session that only showed the title keeps the last
      // game's. Demos a killed session left aside are stale under the lock.
      recording = folders.saves / kLastSessionDemo;
      if (lockHeld) vel::removeStaleRecordings(recording);
      recorder.keep = vel::DemoRecorder::Keep::FromTheFirstGame;
      if (!recorder.open(recording, why)) {
        std::fprintf(stderr, "Vel: the last session is not kept: %s\n", why.c_str());
      }
    }
    recorder.onFailure = [&program, recording](const std::string& failure) {
      tellDemoFailure(*program, recording, failure);
    };
    recorder.attach(*program);
  }
  const int exitCode = program->run(1);
  if (!competing || !compete.gameEnded()) recorder.finish();

  if (competing) {
    program.reset();
    scratch.remove();
    if (!competeDemo.empty()) {
      std::fprintf(stderr, "vel: the table game is kept in %s\n",
                   vel::utf8Text(competeDemo).c_str());
    }
    if (compete.table.empty() && compete.gameEnded()) {
      std::fprintf(stderr,
                   "vel: no highscore table to send it to (--table URL, or table = URL in %s)\n",
                   vel::utf8Text(folders.saves / vel::kSettingsFile).c_str());
    }
    return exitCode;
  }

  if (watching) {
    program.reset();
    scratch.remove();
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
