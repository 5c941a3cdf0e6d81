// The game in the browser: the same program on the web platform, driven by
// animation callbacks, with the saves kept in IndexedDB. It runs in a worker
// of its own where the browser allows (web/host.js), else on the page; the
// page calls vel_play, vel_watch for a demo, or vel_replay for a scripted run.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/bmp_decoder.h"
#include "platform/frame_pacer.h"
#include "platform/replace_file.h"
#include "platform/web/web_platform.h"
#include "program/program.h"
#include "replay/demo.h"
#include "replay/replay.h"
#include "replay/trace.h"

namespace {

// The pictures and sounds are packed into this folder; the game runs in it
// as it runs in its own folder on the desktop.
constexpr const char* kGameDir = "/vel";
// The browser's persistent storage.
constexpr const char* kSaveDir = "/saves";
constexpr const char* kSaveFiles[] = {"HighscoreNames.sav", "Highscore.sav", "Level.sav"};
constexpr int kSaveFileCount = 3;
// Where a replayed demo's saves are put.
constexpr const char* kDemoSaveDir = "/demo-saves";
// A table game's save folder: always empty, since such a game keeps its
// highscores in memory alone, so that its demo starts without save files.
constexpr const char* kTableSaveDir = "/table-saves";

bool readFile(const std::string& path, std::string& out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  out.clear();
  char chunk[512];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) out.append(chunk, got);
  std::fclose(file);
  return true;
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

// The save files live in the game's folder, where the game reads and writes
// them; a copy of each in the persistent folder is brought in before
// start-up and refreshed, and flushed to IndexedDB, whenever the game has
// written one.
class SaveMirror {
 public:
  // Every write, rename and removal in the game's folder is noted on the
  // way through the file system, so that the saves are compared only after
  // the game wrote something, not after every frame.
  static void watch() {
    // clang-format off
    EM_ASM({
      const folder = UTF8ToString($0) + '/';
      const noting = function(name, pathOf) {
        const original = FS[name];
        FS[name] = function() {
          const path = String(pathOf.apply(null, arguments));
          if ((path.startsWith('/') ? path : FS.cwd() + '/' + path).startsWith(folder)) {
            Module.velGameFolderWritten = true;
          }
          return original.apply(this, arguments);
        };
      };
      noting('write', function(stream) { return stream.path; });
      noting('rename', function(from, to) { return to; });
      noting('unlink', function(path) { return path; });
    }, kGameDir);
    // clang-format on
  }

  static bool written() {
    return EM_ASM_INT({
             const written = Module.velGameFolderWritten;
             Module.velGameFolderWritten = false;
             return written ? 1 : 0;
           }) != 0;
  }

  void restore() {
    for (int i = 0; i < kSaveFileCount; ++i) {
      std::string bytes;
      if (!readFile(std::string(kSaveDir) + "/" + kSaveFiles[i], bytes)) continue;
      if (writeFile(std::string(kGameDir) + "/" + kSaveFiles[i], bytes)) kept_[i] = bytes;
    }
  }

  void keepIfWritten() {
    if (written()) keep();
  }

  void keep() {
    bool changed = false;
    for (int i = 0; i < kSaveFileCount; ++i) {
      std::string bytes;
      if (!readFile(std::string(kGameDir) + "/" + kSaveFiles[i], bytes) || bytes == kept_[i]) {
        continue;
      }
      const std::filesystem::path target = std::filesystem::path(kSaveDir) / kSaveFiles[i];
      if (vel::replaceFile(target,
                           {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) {
        kept_[i] = bytes;
        changed = true;
      }
    }
    if (!changed) return;
    // clang-format off
    EM_ASM({
      const flush = function() {
        Module.velSaving = true;
        FS.syncfs(
            false, function(error) {
              Module.velSaving = false;
              if (error) console.warn('Vel: the highscores could not be stored: ' + error);
              Module.velSaves = (Module.velSaves || 0) + 1;
              if (Module.velSaveAgain) {
                Module.velSaveAgain = false;
                flush();
              }
            });
      };
      if (Module.velSaving) {
        Module.velSaveAgain = true;
      } else {
        flush();
      }
    });
    // clang-format on
  }

 private:
  std::string kept_[kSaveFileCount];
};

// A table game in the page: it starts as on a fresh install (no save files,
// the built-in highscore table, all in memory; the player's saves are
// neither read nor written) and is recorded. Once its first game is over and
// the name typed (or the game ended without a prompt), the demo goes to the
// page, which sends it to the table; the session then goes on unrecorded,
// and a later game is not sent.
class TableGame : public vel::WindowBackend, public vel::FrameObserver, public vel::InputFilter {
 public:
  TableGame(vel::WindowBackend& windows, vel::DemoRecorder& recorder)
      : windows_(windows), recorder_(recorder) {}

  void attach(vel::Program& program) {
    program_ = &program;
    recorder_.attach(program);
    program.setFrameObserver(this);
    program.windows.setInputFilter(this);
    program.onNameEntered = [this](const vel::WorldState&) {
      if (awaitingName_) named_ = true;
    };
  }

  // Whether the first game is over and its demo went to the page.
  bool ended() const { return ended_; }

  // Keys that reach the game at their frames, as a demo's do (the browser
  // tests' way to play a game exactly; empty for players).
  vel::Script feed;

  void afterFrame() override {
    if (ended_) return;
    recorder_.afterFrame();
    const vel::WorldState& w = program_->game.world;
    const bool onTitle = w.onTitleScreen != 0;
    if (!onTitle && onTitleBefore_) gameStarted_ = true;
    if (gameStarted_ && onTitle && !onTitleBefore_) {
      // The first game is over: with the name prompt up it ends once a name
      // is typed; without one (too few points) it ends here, and the table
      // gives the reason.
      awaitingName_ = w.enteringName != 0;
      if (!awaitingName_) named_ = true;
    }
    onTitleBefore_ = onTitle;
    if (!named_) return;
    // The demo ends with the frame the name went into the table in.
    ended_ = true;
    recorder_.finish();
    EM_ASM({ Module.onVelTableGame(UTF8ToString($0)); }, recorder_.text.c_str());
  }
  bool onKey(bool down, uint32_t virtualKey) override {
    return ended_ || recorder_.onKey(down, virtualKey);
  }
  bool onMenuCommand(uint32_t commandId) override {
    return ended_ || recorder_.onMenuCommand(commandId);
  }

  bool createWindow(const char* title, int width, int height) override {
    return windows_.createWindow(title, width, height);
  }
  void destroyWindow() override { windows_.destroyWindow(); }
  void showWindow(bool shown) override { windows_.showWindow(shown); }
  void moveWindow(int x, int y, int width, int height) override {
    windows_.moveWindow(x, y, width, height);
  }
  bool minimised() const override { return windows_.minimised(); }
  void pumpInput(vel::WindowSystem& queue) override {
    windows_.pumpInput(queue);
    if (program_ == nullptr || !queue.windowShown() || nextFed_ >= feed.events.size()) return;
    const int64_t frame = program_->framesRun();
    while (nextFed_ < feed.events.size() && feed.events[nextFed_].frame <= frame) {
      const vel::ScriptEvent& e = feed.events[nextFed_++];
      if (e.kind == vel::ScriptEvent::Kind::Command) {
        queue.postMenuCommand(e.code);
      } else {
        queue.postKey(e.kind == vel::ScriptEvent::Kind::KeyDown, e.code);
      }
    }
  }
  void messageBox(const char* text, const char* caption, uint32_t flags) override {
    windows_.messageBox(text, caption, flags);
  }
  void sleep(uint32_t milliseconds) override { windows_.sleep(milliseconds); }
  int systemMetric(int index) const override { return windows_.systemMetric(index); }

 private:
  vel::WindowBackend& windows_;
  vel::DemoRecorder& recorder_;
  vel::Program* program_ = nullptr;
  size_t nextFed_ = 0;
  bool gameStarted_ = false;
  bool onTitleBefore_ = true;
  bool awaitingName_ = false;
  bool named_ = false;
  bool ended_ = false;
};

struct WebGame {
  vel::WebWindows windows;
  vel::WebPresenter presenter;
  vel::BmpImageDecoder images;
  vel::WebSound sound;
  vel::Platform platform{windows, presenter, images, sound};
  vel::FramePacer pacer;
  SaveMirror saves;
  // The session so far, offered by the page as a demo to download.
  vel::DemoRecorder recorder;
  // A demo being watched instead (index.html?demo=URL), and what plays it.
  vel::Script demo;
  std::unique_ptr<vel::DemoPlayer> player;
  std::unique_ptr<vel::Platform> demoPlatform;
  // A table game instead (the table view's button), over the parts above.
  std::unique_ptr<TableGame> table;
  std::unique_ptr<vel::Platform> tablePlatform;
  // Last, so it goes first: it holds the parts above.
  std::unique_ptr<vel::Program> program;
};

WebGame* game = nullptr;

// What the page shows around the picture depends on the screen the game is
// on: touch controls for play, a text field for the name prompt, which
// mirrors the letters the game has taken.
enum class Screen { kTitle = 0, kPlaying = 1, kNamePrompt = 2 };
int shownScreen = -1;
std::string shownName;

// The page's touch controls are up: the title names their Start button
// instead of the space bar.
bool touchShown = false;
constexpr const char* kTouchStartHint = "Start: Start-Knopf";

// The help is open: no frame runs and no key is taken until it closes.
bool paused = false;
// Whether an animation frame loop is running (it stops while paused).
bool looping = false;

// Frames run for each one due: 1, but for the browser tests, which play a
// whole game faster than it is played.
int testSpeed = 1;
// Keys the browser tests feed to the next table game at their frames.
vel::Script testFeed;

void tellScreen() {
  const vel::WorldState& world = game->program->game.world;
  const Screen screen = world.enteringName != 0    ? Screen::kNamePrompt
                        : world.onTitleScreen != 0 ? Screen::kTitle
                                                   : Screen::kPlaying;
  if (static_cast<int>(screen) != shownScreen) {
    shownScreen = static_cast<int>(screen);
    EM_ASM({ Module.onVelScreen($0); }, shownScreen);
  }
  if (screen != Screen::kNamePrompt) {
    shownName.clear();
    return;
  }
  // The letters as the game stores them: key codes, of which those of A to Z
  // are the letters' own; any other key the game took shows as a dot.
  std::string name;
  const int length = std::min<int>(world.nameLength, vel::kNameBufferBytes);
  for (int i = 0; i < length; ++i) {
    const uint8_t code = world.nameBuffer[i];
    name += code >= 'A' && code <= 'Z' ? static_cast<char>(code) : '.';
  }
  if (name == shownName) return;
  shownName = name;
  EM_ASM({ Module.onVelName(UTF8ToString($0)); }, name.c_str());
}

void ended() {
  game->program.reset();
  if (game->player != nullptr) {
    // The demo's saves stayed in their own folder; the player's are as they were.
    const std::string report = game->player->report();
    const std::string verdict = game->player->verdictText();
    const int outcome = static_cast<int>(game->player->outcome());
    std::printf("vel: %s\n", report.c_str());
    // outcome: 0 ran true, 1 differs, 2 stopped before its last frame; the
    // verdict as the game writes it over the last picture.
    EM_ASM({ Module.onVelDemoResult($0, UTF8ToString($1), UTF8ToString($2)); }, outcome,
           report.c_str(), verdict.c_str());
  } else if (game->table == nullptr) {
    game->saves.keep();
  }
  EM_ASM({ Module.onVelEnded(); });
}

// Runs turns of the loop until one frame has run; false once the program
// has quit.
bool runOneFrame(vel::Program& program) {
  const int64_t before = program.framesRun();
  while (program.framesRun() == before) {
    if (!program.turn()) return false;
  }
  return true;
}

// The title before a demo's first game passes quickly, up to the frame in
// which the game starts, and no further: a watcher sees every frame of the
// game itself. At most this many title frames (100 s of them) run in one
// animation frame.
constexpr int kMostTitleFramesAtOnce = 6000;

EM_BOOL tick(double now, void*) {
  if (paused) {
    looping = false;
    return EM_FALSE;
  }
  if (game->player != nullptr && game->player->passingTitle()) {
    for (int i = 0; i < kMostTitleFramesAtOnce && game->player->passingTitle(); ++i) {
      if (!runOneFrame(*game->program)) {
        looping = false;
        ended();
        return EM_FALSE;
      }
    }
    // The game's own frames are paced from here on.
    game->pacer.restart();
    tellScreen();
    return EM_TRUE;
  }
  int due = game->pacer.framesDue(now);
  // Fast-forward runs several frames for one.
  if (game->player != nullptr && game->player->fastForward()) due *= 8;
  due *= testSpeed;
  for (int i = 0; i < due; ++i) {
    if (!runOneFrame(*game->program)) {
      looping = false;
      ended();
      return EM_FALSE;
    }
  }
  if (due > 0) {
    if (game->table == nullptr) game->saves.keepIfWritten();
    tellScreen();
  }
  return EM_TRUE;
}

void startLoop() {
  if (looping || paused) return;
  looping = true;
  // After a pause the schedule starts afresh: the game goes on where it
  // was instead of catching up on the time the help was open.
  game->pacer.restart();
  emscripten_request_animation_frame_loop(tick, nullptr);
}

std::string replayError;

}  // namespace

extern "C" {

// Starts the game once the saves have come in from IndexedDB.
EMSCRIPTEN_KEEPALIVE void vel_play_ready() {
  if (game != nullptr || ::chdir(kGameDir) != 0) return;
  game = new WebGame;
  game->saves.restore();
  SaveMirror::watch();
  game->program = std::make_unique<vel::Program>(game->platform);
  game->recorder.keepText = true;
  game->recorder.attach(*game->program);
  if (touchShown) game->program->renderer.startHint = kTouchStartHint;
  if (!game->program->start(1)) {
    ended();
    return;
  }
  startLoop();
}

// Starts a table game in place of the game that runs (whose saves are kept
// first, as they stand); returns 1, or 0 while a demo is watched or before
// the game has started. Its first game's demo comes to the page
// (Module.onVelTableGame) once the name is typed.
EMSCRIPTEN_KEEPALIVE int vel_compete() {
  if (game == nullptr || game->player != nullptr || ::chdir(kGameDir) != 0) return 0;
  std::error_code ignored;
  std::filesystem::remove_all(kTableSaveDir, ignored);
  std::filesystem::create_directories(kTableSaveDir, ignored);
  if (game->program != nullptr && game->table == nullptr) game->saves.keep();
  delete game;
  game = new WebGame;
  shownScreen = -1;
  game->table = std::make_unique<TableGame>(game->windows, game->recorder);
  game->table->feed = std::move(testFeed);
  testFeed = vel::Script();
  game->tablePlatform = std::make_unique<vel::Platform>(
      vel::Platform{*game->table, game->presenter, game->images, game->sound});
  game->program = std::make_unique<vel::Program>(*game->tablePlatform);
  game->program->saveFolder = kTableSaveDir;
  game->program->savesInMemory = true;
  game->recorder.keepText = true;
  game->table->attach(*game->program);
  if (touchShown) game->program->renderer.startHint = kTouchStartHint;
  if (!game->program->start(1)) {
    ended();
    return 1;
  }
  startLoop();
  return 1;
}

// Watches the demo the page has written to demoPath, in real time; the
// verdict goes to the page (window.velDemoResult). Returns 2 (the reason in
// vel_replay_error) for a file that is not a demo, else 0. A demo that has
// ended may be watched again.
EMSCRIPTEN_KEEPALIVE int vel_watch(const char* demoName, const char* demoPath) {
  replayError.clear();
  const bool watchedBefore = game != nullptr && game->player != nullptr && game->program == nullptr;
  if ((game != nullptr && !watchedBefore) || ::chdir(kGameDir) != 0) return 2;
  std::string text;
  vel::ScriptError error;
  auto watched = std::make_unique<WebGame>();
  if (!readFile(demoPath, text)) {
    replayError = std::string("vel: cannot read the demo ") + demoName;
    return 2;
  }
  if (!vel::parseScript(text, watched->demo, error) || !watched->demo.isDemo()) {
    replayError = std::string("vel: ") + demoName + " line " + std::to_string(error.line) + ": " +
                  (error.message.empty() ? "not a demo (no 'demo' line)" : error.message);
    return 2;
  }
  std::string why;
  std::error_code ignored;
  std::filesystem::create_directories(kDemoSaveDir, ignored);
  if (!vel::writeDemoSaves(kDemoSaveDir, watched->demo.demo.saves, why)) {
    replayError = "vel: " + why;
    return 2;
  }
  if (watchedBefore) {
    delete game;
    game = nullptr;
  }
  game = watched.release();
  shownScreen = -1;
  game->player = std::make_unique<vel::DemoPlayer>(game->demo, game->windows, game->presenter);
  game->demoPlatform =
      std::make_unique<vel::Platform>(game->player->wrap(game->images, game->sound));
  game->program = std::make_unique<vel::Program>(*game->demoPlatform);
  game->program->saveFolder = kDemoSaveDir;
  game->program->soundBank.soundOn = game->demo.demo.soundOn ? 1 : 0;
  game->player->attach(*game->program);
  // The page cannot wait: the verdict is drawn over the last picture once,
  // and the canvas keeps showing it.
  game->player->verdictTicks = 1;
  if (!game->program->start(1)) {
    ended();
    return 0;
  }
  startLoop();
  return 0;
}

// The session played so far as a demo file (the page's download button).
EMSCRIPTEN_KEEPALIVE const char* vel_session_demo() {
  static std::string demo;
  demo = game == nullptr || game->player != nullptr ? std::string()
         // A table game's demo ends with its first game.
         : game->table != nullptr && game->table->ended() ? game->recorder.text
                                                          : game->recorder.demoSoFar();
  return demo.c_str();
}

// The help opened (1) or closed (0): while it is open no frame runs, so
// nothing happens in the game and no key reaches it.
EMSCRIPTEN_KEEPALIVE void vel_pause(int on) {
  paused = on != 0;
  if (!paused && game != nullptr && game->program != nullptr) startLoop();
}

// The page's touch controls came up (1) or went away (0).
EMSCRIPTEN_KEEPALIVE void vel_touch(int shown) {
  touchShown = shown != 0;
  if (game == nullptr || game->program == nullptr || game->player != nullptr) return;
  game->program->renderer.startHint = touchShown ? kTouchStartHint : vel::Renderer::kStartHint;
}

EMSCRIPTEN_KEEPALIVE void vel_play() {
  // clang-format off
  EM_ASM(
      {
        FS.mkdir(UTF8ToString($0));
        FS.mount(IDBFS, {}, UTF8ToString($0));
        FS.syncfs(
            true, function(error) {
              if (error) console.warn('Vel: no stored highscores (' + error + ')');
              Module.ccall('vel_play_ready', null, [], []);
            });
      },
      kSaveDir);
  // clang-format on
}

// Runs a script as vel-replay does, in the game's folder, all at once. The
// script and any extra files have been written there by the page. Returns
// the exit code (2 for a bad script, with the reason in vel_replay_error).
EMSCRIPTEN_KEEPALIVE int vel_replay(const char* scriptName, const char* scriptPath,
                                    const char* tracePath, int frames, int blits) {
  replayError.clear();
  if (::chdir(kGameDir) != 0) {
    replayError = "vel-replay: cannot enter the game folder";
    return 2;
  }
  std::string text;
  if (!readFile(scriptPath, text)) {
    replayError = std::string("vel-replay: cannot read the script ") + scriptName;
    return 2;
  }
  vel::ReplayOptions options;
  vel::Script script;
  vel::ScriptError error;
  if (!vel::parseScript(text, script, error, vel::kDefaultMaxFrames)) {
    replayError = std::string("vel-replay: ") + scriptName + " line " + std::to_string(error.line) +
                  ": " + error.message;
    return 2;
  }
  vel::prepareReplay(script, frames, options);
  options.blits = blits != 0;
  if (script.isDemo()) {
    // A demo brings its own saves, kept apart from the player's.
    std::string why;
    options.saveFolder = kDemoSaveDir;
    std::error_code ignored;
    std::filesystem::create_directories(options.saveFolder, ignored);
    if (!vel::writeDemoSaves(options.saveFolder, script.demo.saves, why)) {
      replayError = "vel-replay: " + why;
      return 2;
    }
  }
  std::FILE* trace = std::fopen(tracePath, "wb");
  if (trace == nullptr) {
    replayError = "vel-replay: cannot write the trace";
    return 2;
  }
  options.trace = trace;
  vel::WebPresenter shown;
  options.display = &shown;
  vel::ReplayCheck check;
  const int exitCode = vel::runReplay(options, &check);
  std::fclose(trace);
  std::string verdict;
  const int demoStatus = vel::demoVerdict(script, options, check, verdict);
  if (!verdict.empty()) replayError = std::string("vel-replay: ") + scriptName + " " + verdict;
  return demoStatus != 0 ? demoStatus : exitCode;
}

EMSCRIPTEN_KEEPALIVE const char* vel_replay_error() {
  return replayError.c_str();
}

#ifdef VEL_WEB_TEST_HOOKS
// Only in the test build of the page (build-web/web-test/), never in the
// one players get.

// For the browser tests: the running game's state as one trace line (no
// sounds, no blits), or an empty string before start-up and after the end.
EMSCRIPTEN_KEEPALIVE const char* vel_test_state() {
  static std::string line;
  line.clear();
  if (game != nullptr && game->program != nullptr) {
    const vel::Program& program = *game->program;
    vel::appendTraceLine(line, program.framesRun() - 1, {}, program.game.world,
                         program.soundBank.soundOn, program.game.rng.state(), nullptr);
  }
  return line.c_str();
}

// For the browser tests: gives the player this score and no energy left, so
// that the game ends at the next frame by its own rule and asks for a name,
// instead of a minute of play.
// For the browser tests: the keys of the demo at `path` reach the next table
// game at their frames, and every frame due runs `speed` frames. 0, or 2
// with the reason in vel_replay_error for a file that is not a script.
EMSCRIPTEN_KEEPALIVE int vel_test_feed(const char* path, int speed) {
  replayError.clear();
  std::string text;
  vel::ScriptError error;
  testFeed = vel::Script();
  if (!readFile(path, text) || !vel::parseScript(text, testFeed, error)) {
    replayError = "vel: cannot feed " + std::string(path) + ": " + error.message;
    return 2;
  }
  testSpeed = std::max(1, speed);
  return 0;
}

EMSCRIPTEN_KEEPALIVE void vel_test_end_game(int score) {
  if (game == nullptr || game->program == nullptr) return;
  vel::WorldState& world = game->program->game.world;
  world.score = score;
  world.energy = -1;
}
#endif

}  // extern "C"

int main() {
  // The page chooses what runs.
  return 0;
}
