// Demos: a game recorded as it is played, with what it needs to be played
// again exactly (the save files it started from and the sound switch), and
// the checksum of the world after its last frame, to prove a playback true.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/display_backend.h"
#include "platform/recording_file.h"
#include "platform/window_system.h"
#include "program/program.h"
#include "replay/script.h"

namespace vel {

// The checksum a demo's end line carries: 64-bit FNV-1a of the frame's trace
// line without its sounds, which holds every field of the world, the sound
// switch and the generator's state.
uint64_t worldChecksum(int64_t frame, const Program& program);
std::string checksumText(uint64_t checksum);

// The save files of a folder (empty: the working directory) as a demo
// carries them; a file that is not a regular file counts as missing.
void readDemoSaves(const std::filesystem::path& folder,
                   std::array<DemoSave, kDemoSaveCount>& saves);
// Puts a demo's save files into a folder, removing those it had not; false
// with the reason when one cannot be written.
bool writeDemoSaves(const std::filesystem::path& folder,
                    const std::array<DemoSave, kDemoSaveCount>& saves, std::string& why);

// The names a demo's saves may have in the folder they are played in: the
// files, and each written aside before it is put in place.
std::vector<std::string> demoScratchFiles();

// Reads a script or demo file ("-": standard input): only a regular file, and
// at most kMaxScriptBytes; false with the reason.
bool readScriptText(const std::string& path, std::string& text, std::string& why);

// Records a session as it is played: the header once start-up has read the
// saves (after frame 0), every key and command as it reaches the game, each
// line written whole as it comes, and the end line when the game has ended.
// The demo is written aside of its name and replaces the file that had it
// only once the session has run far enough to be worth keeping.
class DemoRecorder : public FrameObserver, public InputFilter {
 public:
  // Creates the demo fresh beside `path`; false with the reason (a folder in
  // its place, a folder that cannot be written).
  bool open(const std::filesystem::path& path, std::string& why);
  // When the demo takes its name: once the first frame has run (a start that
  // fails leaves the file that had the name whole), or once a game has started
  // (a session that only showed the title leaves the last game's demo).
  enum class Keep { FromTheFirstFrame, FromTheFirstGame };
  Keep keep = Keep::FromTheFirstFrame;
  // Told once, with the reason, when the demo cannot be written or put in
  // place. The session goes on; the file ends after its last whole line.
  std::function<void(const std::string& why)> onFailure;
  // Watches the program's frames and input from now on.
  void attach(Program& program);
  // Writes the end line (the last frame that ran) and closes the file.
  void finish();
  // The demo so far with its end line after the last frame that ran, for a
  // session that goes on (the page's download); needs keepText.
  std::string demoSoFar() const;

  void afterFrame() override;
  bool onKey(bool down, uint32_t virtualKey) override;
  bool onMenuCommand(uint32_t commandId) override;

  // Keeps the demo in memory too (the page offers it as a download).
  bool keepText = false;
  std::string text;

 private:
  void write(const std::string& line);
  void fail(const std::string& why);

  RecordingFile file_;
  bool failureTold_ = false;
  Program* program_ = nullptr;
  int64_t lastFrame_ = -1;
  uint64_t lastChecksum_ = 0;
};

// Plays a demo into a real window: the demo's keys reach the game at their
// frames, the player's keys do not (but Escape, which ends the playback, and
// Tab, which switches fast-forward), and the window closes after the demo's
// last frame. The stretch before the first game starts passes at once.
// Where the host can wait, the verdict then stays over the last picture for
// a few seconds, or until a key.
class DemoPlayer : public WindowBackend,
                   public Presenter,
                   public FrameObserver,
                   public InputFilter {
 public:
  DemoPlayer(const Script& demo, WindowBackend& windows, Presenter& presenter);
  // Puts itself between the program and the platform's parts it was given.
  Platform wrap(ImageDecoder& images, SoundDevice& sound) { return {*this, *this, images, sound}; }
  void attach(Program& program);

  // What the playback showed, once the program has ended.
  enum class Outcome { True, Differs, Stopped };
  Outcome outcome() const;
  int64_t framesPlayed() const { return framesRun_; }
  uint64_t checksumSeen() const { return checksumSeen_; }
  // The outcome in a sentence.
  std::string report() const;
  // Whether the title before the first game is still passing (a host that
  // paces frames itself runs these at once), and whether fast-forward is on.
  bool passingTitle() const { return !gameStarted_; }
  bool fastForward() const { return fast_; }

  // How long the verdict stays on screen at the end, in ticks of
  // kVerdictTickMs (ended early by a key or a close request); 0 draws none
  // (a host that cannot block, such as the page, shows it its own way).
  // With a verdict, the player's Escape ends the playback through it too.
  static constexpr uint32_t kVerdictTickMs = 50;
  // The band the verdict is written on: rows kVerdictBandTop to +31.
  static constexpr int32_t kVerdictBandTop = 224;
  int verdictTicks = 0;
  // The verdict as it is written on screen, in the game's spelling.
  std::string verdictText() const;
  // Called once when the playback is over: before the verdict is shown, or
  // from finish() when the program ended first (its window was closed).
  std::function<void()> onEnd;
  void finish();

  // WindowBackend
  bool createWindow(const char* title, int width, int height) override {
    return windows_.createWindow(title, width, height);
  }
  void destroyWindow() override { windows_.destroyWindow(); }
  void showWindow(bool shown) override { windows_.showWindow(shown); }
  void moveWindow(int x, int y, int width, int height) override {
    windows_.moveWindow(x, y, width, height);
  }
  bool minimised() const override { return windows_.minimised(); }
  void pumpInput(WindowSystem& queue) override;
  void messageBox(const char* text, const char* caption, uint32_t flags) override {
    windows_.messageBox(text, caption, flags);
  }
  void sleep(uint32_t milliseconds) override { windows_.sleep(milliseconds); }
  int systemMetric(int index) const override { return windows_.systemMetric(index); }

  // Presenter
  Result open(int32_t width, int32_t height, int32_t bitsPerPixel) override {
    return presenter_.open(width, height, bitsPerPixel);
  }
  Result present(const uint16_t* pixels) override;
  Result testCooperativeLevel() override { return presenter_.testCooperativeLevel(); }
  void close() override { presenter_.close(); }

  // FrameObserver, InputFilter
  void afterFrame() override;
  bool onKey(bool down, uint32_t virtualKey) override;
  bool onMenuCommand(uint32_t commandId) override;

 private:
  const Script& demo_;
  WindowBackend& windows_;
  Presenter& presenter_;
  Program* program_ = nullptr;
  size_t nextEvent_ = 0;
  int64_t framesRun_ = 0;
  int64_t delivered_ = 0;
  void showVerdict(WindowSystem& queue);

  bool injecting_ = false;
  bool closeSent_ = false;
  bool stopAsked_ = false;
  bool ended_ = false;
  bool showingVerdict_ = false;
  bool verdictDismissed_ = false;
  bool gameStarted_ = false;
  bool fast_ = false;
  bool checked_ = false;
  uint64_t checksumSeen_ = 0;
};

}  // namespace vel
