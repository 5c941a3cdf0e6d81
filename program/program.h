// The program: its owner window, start-up, the message loop and the window
// procedure, over whichever platform it is given (a desktop or a headless run).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>

#include "audio/sound_bank.h"
#include "game/game.h"
#include "platform/display_backend.h"
#include "platform/sound_device.h"
#include "platform/window_system.h"
#include "render/game_display.h"
#include "render/renderer.h"

namespace vel {

struct Platform {
  WindowBackend& windows;
  Presenter& presenter;
  ImageDecoder& images;
  SoundDevice& sound;
};

// Told after every frame the program runs.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void afterFrame() = 0;
};

inline constexpr const char* kSoundErrorText = "Fehler beim Initialisieren der Sounds";
inline constexpr const char* kSoundErrorCaption = "Vel-Fehlermeldung";
inline constexpr const char* kGraphicsErrorText = "Fehler beim Initialisieren der Grafik";
inline constexpr const char* kGraphicsErrorCaption = "VEL-Fehlermeldung";
// Shown when the highscores could not be written; the game goes on.
inline constexpr const char* kSaveErrorText = "Fehler beim Speichern der Highscores";
// Shown, with the file's name, when the demo being recorded cannot be written;
// the game goes on.
inline constexpr const char* kDemoErrorText = "Fehler beim Speichern der Aufzeichnung";
// Shown when another game already plays from the same save folder.
inline constexpr const char* kAlreadyRunningText = "Vel l\u00e4uft bereits";

class Program : public WindowProcedure, public EffectPlayer {
 public:
  explicit Program(Platform& platform);
  ~Program() override = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The entry point: start-up, then the loop until the window is closed.
  // Returns the exit code: 0 after a normal quit, 1 when start-up failed.
  int run(int showCommand);
  // The same in pieces, for a host that cannot block (a browser calls turn()
  // from its animation callback): start-up up to the shown window, false
  // when the program ends right there; then one turn of the message loop at
  // a time, false once the quit message has been taken.
  bool start(int showCommand);
  bool turn();
  int exitCode() const { return exitCode_; }
  // How many frames have run, the start-up frame included.
  int64_t framesRun() const { return framesRun_; }

  // The window procedure.
  int64_t handle(uint32_t id, uint64_t wParam, int64_t lParam) override;
  void playEffect(int effect) override { soundBank.playEffect(effect); }

  void setFrameObserver(FrameObserver* observer) { observer_ = observer; }

  // Where the save files live; empty: the working directory.
  std::filesystem::path saveFolder;
  // False when there is no folder to keep saves in: nothing is read, and a
  // save is reported as failed.
  bool savesKept = true;
  // Where the pictures and sounds are read from (the working directory), for
  // the messages when they cannot be loaded.
  std::filesystem::path dataFolder;
  // Off for a run that needs only the world (a verifier): no picture is
  // loaded, drawn or presented. The renderer only reads the game, so the
  // world, the random draws and the sounds stay the same. Set before start().
  bool drawing = true;
  // The highscore table in memory alone: no save file is read or written and
  // nothing is reported, as for a game started on a fresh install whose saves
  // nobody keeps (a verifier). Set before start().
  bool savesInMemory = false;
  // Called when a name has been typed at the prompt, before it goes into the
  // table: the world still holds the game's score, level and the name.
  std::function<void(const WorldState&)> onNameEntered;

  // Constructed in this order and destroyed in the opposite one: the sound
  // bank outlives the display.
  WindowSystem windows;
  SoundBank soundBank;
  GameDisplay gameDisplay;
  Game game;
  TextLimits limits;
  Renderer renderer;

 private:
  void frame();
  void onCommand(uint32_t id);
  void saveScores();
  bool startSound();
  void reportPictureFailure() const;
  // Ends the program with this exit code; returns false for the caller.
  bool stop(int exitCode);

  // Stands in for the renderer when nothing is drawn.
  class BlankPainter : public FramePainter {
   public:
    void fillBackground(int32_t) override {}
    void drawFarScenery(int32_t) override {}
    void drawFloorAndEggs() override {}
    void drawInkClouds() override {}
    void drawNestBack() override {}
    void drawCreatures() override {}
    void drawFrontScenery() override {}
    void drawHud() override {}
    void drawTitleScreen(TitleFrame) override {}
    int32_t presentFrame() override { return kOk; }
  };

  BlankPainter blank_;
  FrameObserver* observer_ = nullptr;
  int exitCode_ = 0;
  int64_t framesRun_ = 0;
};

}  // namespace vel
