// The program: start-up, the message loop, the window procedure, its
// commands, and saving the highscores.
#include "program/program.h"

#include <cstdio>
#include <string>

#include "game/input.h"
#include "persist/highscores.h"
#include "platform/utf8_path.h"

namespace vel {

Program::Program(Platform& platform)
    : windows(platform.windows),
      soundBank(platform.sound),
      gameDisplay(platform.presenter, platform.images),
      renderer(gameDisplay, game, limits) {
  game.sound = this;
  game.painter = &renderer;
}

void Program::frame() {
  runFrame(game);
  ++framesRun_;
  if (observer_ != nullptr) observer_->afterFrame();
}

int Program::run(int showCommand) {
  if (start(showCommand)) {
    while (turn()) {
    }
  }
  return exitCode_;
}

bool Program::stop(int exitCode) {
  exitCode_ = exitCode;
  return false;
}

bool Program::start(int showCommand) {
  if (!windows.registerClass("vel", *this)) return stop(1);
  // The client area is exactly 640 x 480; the text writer uses the outer size
  // as its limits, and it must be known before the window asks for it.
  limits.windowHeight = 480 + 2 * windows.systemMetric(metric::kFrameHeight) +
                        windows.systemMetric(metric::kMenuHeight) +
                        windows.systemMetric(metric::kCaptionHeight);
  limits.windowWidth = 640 + 2 * windows.systemMetric(metric::kFrameWidth);
  if (!windows.createWindow("vel", "Vel", limits.windowWidth, limits.windowHeight)) return stop(1);

  if (!startSound()) {
    windows.messageBox(kSoundErrorText, kSoundErrorCaption, kBoxIconError | kBoxSetForeground);
    return stop(1);
  }
  if (savesKept && !savesInMemory) loadHighscores(game.world, saveFolder);
  setupLevel(game);
  windows.checkMenuItem(cmd::kSound, soundBank.soundOn != 0 ? kMenuChecked : kMenuUnchecked);
  windows.moveWindow((windows.systemMetric(metric::kScreenWidth) - limits.windowWidth) / 2,
                     (windows.systemMetric(metric::kScreenHeight) - limits.windowHeight) / 2,
                     limits.windowWidth, limits.windowHeight, true);
  if (!drawing) {
    game.painter = &blank_;
  } else if (failed(gameDisplay.createDisplayAndSurfaces())) {
    reportPictureFailure();
    windows.messageBox(kGraphicsErrorText, kGraphicsErrorCaption, kBoxOk);
    return stop(1);
  }
  frame();
  windows.showWindow(showCommand);
  return true;
}

bool Program::turn() {
  Message message;
  if (windows.peekMessage(message)) {
    if (!windows.getMessage(message)) return stop(0);
    if (windows.translateAccelerator(message)) return true;
    windows.dispatchMessage(message);
    return true;
  }
  // Idle: nothing at all is pending, not even a paint message.
  // Without drawing there is no screen to lose.
  const Result level = drawing ? gameDisplay.testCooperativeLevel() : kOk;
  if (level == kExclusiveModeAlreadySet) {
    windows.sleep(10);
  } else if (level == kWrongMode) {
    gameDisplay.releaseSurfaces();
    gameDisplay.createDisplayAndSurfaces();
    windows.postMessage(msg::kPaint, 0, 0);
  } else if (!failed(level)) {
    frame();
    // Kept: a frame run from the idle path is followed by the bite sound.
    soundBank.playEffect(fx::kSharkBite);
  }
  return true;
}

int64_t Program::handle(uint32_t id, uint64_t wParam, int64_t lParam) {
  switch (id) {
    case msg::kDestroy:
      windows.postQuitMessage(0);
      return 0;
    case msg::kMove:
      gameDisplay.updateWindowRect();
      return 0;
    case msg::kPaint:
      // Kept: never validated, so the paint message keeps coming and drives
      // the game.
      frame();
      return 0;
    case msg::kGetMinMaxInfo: {
      // The message carries the address of the structure in lParam.
      auto* info = reinterpret_cast<MinMaxInfo*>(lParam);  // NOLINT(performance-no-int-to-ptr)
      if (info != nullptr) {
        info->minTrackSize = {limits.windowWidth, limits.windowHeight};
        info->maxTrackSize = {limits.windowWidth, limits.windowHeight};
      }
      return 0;
    }
    case msg::kKeyDown:
      if (keyDown(game, static_cast<uint32_t>(wParam)) == KeyOutcome::NameEntered) {
        if (onNameEntered) onNameEntered(game.world);
        insertHighscore(game.world, game.world.nameBuffer);
        saveScores();
      }
      return windows.defWindowProc(id, wParam, lParam);
    case msg::kKeyUp:
      keyUp(game, static_cast<uint32_t>(wParam));
      return windows.defWindowProc(id, wParam, lParam);
    case msg::kCommand:
      onCommand(static_cast<uint32_t>(wParam & 0xFFFF));
      return 0;
    default:
      return windows.defWindowProc(id, wParam, lParam);
  }
}

namespace {

std::string folderName(const std::filesystem::path& folder) {
  return folder.empty() ? "the working directory" : utf8Text(folder);
}

}  // namespace

bool Program::startSound() {
  if (!failed(soundBank.init())) return true;
  const int loaded = soundBank.loadedCount();
  if (!soundBank.deviceOpened()) {
    std::fprintf(stderr, "Vel: no sound device could be opened (vel --no-sound plays without)\n");
  } else if (const char* file = effectFile(loaded)) {
    std::fprintf(stderr, "Vel: cannot load %s from %s\n", file, folderName(dataFolder).c_str());
  }
  // A player who starts with the sound off needs none: the game goes on
  // silent, and F5 has nothing to switch on.
  if (soundBank.soundOn != 0) return false;
  soundBank.silence();
  std::fprintf(stderr, "Vel: playing without sound\n");
  return true;
}

void Program::reportPictureFailure() const {
  const int loaded = gameDisplay.loadedCount();
  if (loaded >= kSlotCount) return;
  std::fprintf(stderr, "Vel: cannot load %s from %s\n", slotInfo(slotAtLoadStep(loaded + 1)).file,
               folderName(dataFolder).c_str());
}

void Program::saveScores() {
  if (savesInMemory) return;
  if (savesKept && saveHighscores(game.world, saveFolder)) return;
  // The table stays in memory and the old files stay whole; the player must
  // hear that the new scores are not on disk, and where, since a game started
  // from the desktop's menu has no standard error to look at.
  std::string text = kSaveErrorText;
  if (savesKept) {
    const std::string where = folderName(saveFolder);
    std::fprintf(stderr, "Vel: cannot write the highscores in %s\n", where.c_str());
    text += "\n" + where;
  } else {
    std::fprintf(stderr, "Vel: there is no folder to keep the highscores in\n");
  }
  windows.messageBox(text.c_str(), kSoundErrorCaption, kBoxIconError | kBoxSetForeground);
}

void Program::onCommand(uint32_t id) {
  switch (id) {
    case cmd::kEscape:
      windows.postMessage(msg::kClose, 0, 0);
      break;
    case cmd::kSound:
      soundBank.soundOn = soundBank.soundOn != 0 ? 0 : 1;
      windows.checkMenuItem(cmd::kSound, soundBank.soundOn != 0 ? kMenuChecked : kMenuUnchecked);
      break;
    default:
      // Kept: Ctrl+T, "Neues Spiel", "Pause" and "Ende" do nothing.
      break;
  }
}

}  // namespace vel
