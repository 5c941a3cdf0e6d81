// Demos: a session recorded through the program's input and frames plays
// true in vel-replay, a changed one is caught at its last frame, and a bad
// demo file is refused with its line named before anything is touched.
#include "replay/demo.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "platform/bmp_decoder.h"
#include "platform/keys.h"
#include "render/game_display.h"
#include "replay/script.h"

namespace vel::test {
namespace {

struct Ran {
  int status = -1;
  std::string err;
};

Ran replay(const ScratchDir& dir, const std::string& arguments) {
  const std::string command = std::string(VEL_REPLAY) + " --dir " + VEL_GAME_DIR + " " + arguments +
                              " 2>" + (dir / "err.txt").string();
  const int status = std::system(command.c_str());
  return Ran{WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFileText(dir / "err.txt")};
}

std::string replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Records a short game headless: the keys go through the program's input
// as a backend's would, so the recorder sees them as it does in the game.
std::string recordDemo(const ScratchDir& out) {
  HeadlessRun run;
  std::ofstream(run.dir() / "Level.sav", std::ios::binary).write("\3\0\0\0", 4);
  std::ofstream(run.dir() / "Highscore.sav", std::ios::binary) << "";  // empty
  DemoRecorder recorder;
  std::string why;
  EXPECT_TRUE(recorder.open(out / "game.demo", why)) << why;
  recorder.attach(*run.program);
  run.program->setFrameObserver(&run);  // the run drives the frames and tells the recorder
  run.poke = [&](int64_t, WorldState&) { recorder.afterFrame(); };
  EXPECT_EQ(run.run("1 down up\n2 up up\n3 down space\n20 down right\n90 down down\n"
                    "150 up right\n151 down f5\n200 up down\n",
                    240),
            0);
  recorder.finish();
  return readFileText(out / "game.demo");
}

TEST(Demo, ARecordedSessionPlaysTrueAndAChangedOneIsCaughtAtItsLastFrame) {
  ScratchDir dir(false);
  const std::string demo = recordDemo(dir);
  EXPECT_NE(demo.find("\ndemo 1\n"), std::string::npos);
  EXPECT_NE(demo.find("\nsave Level.sav AwAAAA==\n"), std::string::npos);
  EXPECT_NE(demo.find("\nsave Highscore.sav .\n"), std::string::npos);
  EXPECT_NE(demo.find("\nsave HighscoreNames.sav -\n"), std::string::npos);
  EXPECT_NE(demo.find("\n151 down f5\n"), std::string::npos);
  EXPECT_NE(demo.find("\nend 240 "), std::string::npos);

  Ran ran = replay(dir, (dir / "game.demo").string());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("ran true to its last frame 240"), std::string::npos) << ran.err;

  // The game started a frame late: a different game, found at the last frame.
  std::ofstream(dir / "late.demo") << replace(demo, "\n3 down space\n", "\n4 down space\n");
  ran = replay(dir, (dir / "late.demo").string());
  EXPECT_EQ(ran.status, 4);
  EXPECT_NE(ran.err.find("frame 240: the world differs"), std::string::npos) << ran.err;

  // Other saves at the start: a different game as well.
  std::ofstream(dir / "saves.demo") << replace(demo, "Level.sav AwAAAA==", "Level.sav AQAAAA==");
  EXPECT_EQ(replay(dir, (dir / "saves.demo").string()).status, 4);

  // A demo cut short (a crash) still plays, unchecked.
  std::ofstream(dir / "cut.demo") << demo.substr(0, demo.find("\nend ") + 1);
  ran = replay(dir, (dir / "cut.demo").string());
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.err.find("no end line"), std::string::npos) << ran.err;

  // --saves keeps the demo's saves where it says, as the game wrote them.
  std::filesystem::create_directory(dir / "saves");
  EXPECT_EQ(replay(dir, "--saves " + (dir / "saves").string() + " " + (dir / "game.demo").string())
                .status,
            0);
  EXPECT_EQ(readFileText(dir / "saves" / "Level.sav"), std::string("\3\0\0\0", 4));
  EXPECT_FALSE(std::filesystem::exists(dir / "saves" / "HighscoreNames.sav"));
}

// A window backend that, while the verdict is up (the only time the game
// sleeps here), hands in a key or a close request after a few ticks.
class VerdictWindows : public HeadlessWindows {
 public:
  void pumpInput(WindowSystem& queue) override {
    if (interruptAfter >= 0 && ticks == interruptAfter) {
      interruptAfter = -1;
      if (closeInstead) {
        queue.postMessage(msg::kClose, 0, 0);
      } else {
        queue.postKey(true, vk::kSpace);
      }
    }
    HeadlessWindows::pumpInput(queue);
  }
  void sleep(uint32_t milliseconds) override {
    ++ticks;
    HeadlessWindows::sleep(milliseconds);
  }
  int interruptAfter = -1;
  bool closeInstead = false;
  int ticks = 0;
};

struct Watched {
  int exitCode = -1;
  DemoPlayer::Outcome outcome = DemoPlayer::Outcome::Stopped;
  std::vector<uint16_t> picture;  // the last one presented
  int ticks = 0;
  std::string told;            // what onEnd was told, once
  std::vector<uint16_t> font;  // the font sheet as the game loaded it
  uint16_t fontKey = 0;
};

// Plays a demo as vel --demo does, on the headless platform.
Watched watch(const std::string& text, int verdictTicks, VerdictWindows& windows,
              bool escapeAtStart = false) {
  HeadlessRun run;  // the game's pictures in a scratch folder
  Script demo;
  ScriptError error;
  EXPECT_TRUE(parseScript(text, demo, error)) << error.message;
  std::string why;
  EXPECT_TRUE(writeDemoSaves(run.dir().path(), demo.demo.saves, why)) << why;
  if (escapeAtStart) {
    windows.setScript({ScriptEvent{1, ScriptEvent::Kind::KeyDown, vk::kEscape}}, -1);
    windows.setNextFrame(1);
  }
  DemoPlayer player(demo, windows, run.presenter);
  BmpImageDecoder images;
  Platform platform = player.wrap(images, run.sound);
  Program program(platform);
  program.soundBank.soundOn = demo.demo.soundOn ? 1 : 0;
  player.attach(program);
  player.verdictTicks = verdictTicks;
  Watched out;
  player.onEnd = [&] { out.told += player.report(); };
  out.exitCode = program.run(1);
  player.finish();
  out.outcome = player.outcome();
  out.picture = run.presenter.front;
  out.ticks = windows.ticks;
  const Surface* font = program.gameDisplay.surface(Slot::Zeichensatz);
  for (int32_t y = 0; y < font->height(); ++y) {
    out.font.insert(out.font.end(), font->row(y), font->row(y) + font->width());
  }
  out.fontKey = font->colorKey();
  return out;
}

// Reads the text written in the game's letters on rows [top, top + 32) of a
// picture: the leftmost place where a letter of the font sheet lies drawn,
// then cell after cell from there (a cell matching no letter is a space).
std::string readText(const Watched& w, int32_t top) {
  static const char* const kRows[3] = {"0123456789+-*/.,;:()!?@[]{}~|_",
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ#$% ",
                                       "abcdefghijklmnopqrstuvwxyz<=>&"};
  constexpr int32_t kWidth = 640;
  constexpr int32_t kSheetWidth = 480;
  // How many pixels the letter at cell (column, row) has, if it lies drawn at
  // (x, y); 0 when it does not.
  const auto at = [](int32_t x, int32_t y, int32_t width) {
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  };
  const auto drawn = [&](int column, int row, int32_t x, int32_t y) {
    int pixels = 0;
    for (int32_t dy = 0; dy < 16; ++dy) {
      for (int32_t dx = 0; dx < 16; ++dx) {
        const uint16_t ink = w.font[at(16 * column + dx, 16 * row + dy, kSheetWidth)];
        if (ink == w.fontKey) continue;
        if (x + dx >= kWidth || w.picture[at(x + dx, y + dy, kWidth)] != ink) return 0;
        ++pixels;
      }
    }
    return pixels;
  };
  const auto letterAt = [&](int32_t x, int32_t y) {
    char best = ' ';
    int most = 0;
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 30; ++column) {
        const int pixels = drawn(column, row, x, y);
        if (pixels > most) {
          most = pixels;
          best = kRows[row][column];
        }
      }
    }
    return best;
  };
  for (int32_t y = top; y < top + 16; ++y) {
    for (int32_t x = 0; x + 16 <= kWidth; ++x) {
      if (letterAt(x, y) == ' ') continue;
      std::string text;
      for (int32_t at = x; at + 16 <= kWidth; at += 16) text += letterAt(at, y);
      return text.substr(0, text.find_last_not_of(' ') + 1);
    }
  }
  return "";
}

TEST(Demo, AWatchedDemoEndsWithItsVerdictOverTheLastPicture) {
  ScratchDir dir(false);
  const std::string recorded = recordDemo(dir);
  const std::string late = replace(recorded, "\n3 down space\n", "\n4 down space\n");
  const std::string cut = recorded.substr(0, recorded.find("\nend ") + 1);
  constexpr int32_t kBand = DemoPlayer::kVerdictBandTop;
  constexpr size_t kRow = 640;

  // Without a verdict: the last picture of the demo, as the page shows it.
  VerdictWindows plainWindows;
  const Watched plain = watch(recorded, 0, plainWindows);
  EXPECT_EQ(plain.ticks, 0);
  EXPECT_EQ(plain.told, "the demo ran true to its last frame 240");

  struct Case {
    const char* what;
    const std::string& demo;
    int interruptAfter;
    bool closeInstead;
    bool escapeAtStart;
    DemoPlayer::Outcome outcome;
    const char* says;
    int ticks;
  } cases[] = {
      {"ran true", recorded, -1, false, false, DemoPlayer::Outcome::True,
       "Aufzeichnung genau abgespielt", 10},
      {"a key ends the wait", recorded, 3, false, false, DemoPlayer::Outcome::True,
       "Aufzeichnung genau abgespielt", 3},
      {"so does closing the window", recorded, 2, true, false, DemoPlayer::Outcome::True,
       "Aufzeichnung genau abgespielt", 2},
      {"differs", late, -1, false, false, DemoPlayer::Outcome::Differs,
       "Aufzeichnung weicht ab (Bild 240)", 10},
      {"cut short", cut, -1, false, false, DemoPlayer::Outcome::Stopped,
       "Aufzeichnung ohne Ende: ungepr>ft", 10},
      {"stopped by Escape", recorded, -1, false, true, DemoPlayer::Outcome::Stopped,
       "Aufzeichnung abgebrochen (Bild 0)", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VerdictWindows windows;
    windows.interruptAfter = c.interruptAfter;
    windows.closeInstead = c.closeInstead;
    const Watched w = watch(c.demo, 10, windows, c.escapeAtStart);
    EXPECT_EQ(w.exitCode, 0);
    EXPECT_EQ(w.outcome, c.outcome);
    EXPECT_EQ(readText(w, kBand), c.says);
    EXPECT_EQ(w.ticks, c.ticks);
    EXPECT_FALSE(w.told.empty());
    if (c.demo == recorded && !c.escapeAtStart) {
      // Over the last picture: only the band differs from it.
      ASSERT_EQ(w.picture.size(), plain.picture.size());
      EXPECT_TRUE(
          std::equal(w.picture.begin(), w.picture.begin() + kBand * kRow, plain.picture.begin()));
      EXPECT_TRUE(std::equal(w.picture.begin() + (kBand + 32) * kRow, w.picture.end(),
                             plain.picture.begin() + (kBand + 32) * kRow));
      EXPECT_NE(readText(plain, kBand), c.says);
    }
  }
}

TEST(Demo, BadDemoFilesNameTheLineAndTouchNothing) {
  const std::string head =
      "demo 1\nsave HighscoreNames.sav -\nsave Highscore.sav -\nsave Level.sav AwAAAA==\n"
      "sound on\n";
  struct Case {
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"demo 1\nsave Level.sav AwAA*A==\n", 2, "not base64"},
      {"demo 1\nsave Level.sav AwAAAA=\n", 2, "not base64"},
      {"demo 1\nsave Level.sav A=AAAA==\n", 2, "not base64"},
      {head + "5 down fish\n", 6, "unknown key 'fish'"},
      {head + "9 down up\n5 up up\n", 7, "a demo's frames only go up"},
      {head + "2147483648 down up\n", 6, "from 1 to 2147483647"},
      {head + "end 99999999999 0000000000000000\n", 6, "last frame"},
      {head + "1 down up\nend 10 00000000000000zz\n", 7, "16 hex digits"},
      {head + "30 down up\nend 10 0000000000000000\n", 7, "after the last frame"},
      {head + "end 10 0000000000000000\n1 down up\n", 7, "nothing may follow"},
      {"demo 2\n", 1, "not one this program reads"},
      {"1 down up\ndemo 1\n", 2, "first line"},
      {"save Level.sav AwAAAA==\n", 1, "belongs to a demo"},
      {"demo 1\nsave Level.sav -\nsave Level.sav -\n", 3, "given twice"},
      {"demo 1\nsave Game.sav -\n", 2, "unknown save file"},
      {"demo 1\nsave Level.sav -\n", 2, "names no HighscoreNames.sav"},
      {head + "sound maybe\n", 6, "sound on|off"},
  };
  for (const Case& c : cases) {
    Script script;
    ScriptError error;
    EXPECT_FALSE(parseScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << "\n" << error.message;
  }
  // The old scripts are as they were: unsorted frames are fine outside a demo.
  Script plain;
  ScriptError error;
  EXPECT_TRUE(parseScript("# plain\n9 down up\n5 up up\n", plain, error));
  EXPECT_FALSE(plain.isDemo());

  // vel-replay refuses them with status 2, the line named, and no save
  // written: nothing ran.
  ScratchDir dir(false);
  std::filesystem::create_directory(dir / "saves");
  const std::string saves = "--saves " + (dir / "saves").string() + " ";
  std::ofstream(dir / "bad.demo") << head << "3 down up\n2 up up\n";
  Ran ran = replay(dir, saves + (dir / "bad.demo").string());
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("bad.demo line 7: "), std::string::npos) << ran.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "saves"));

  // A file far too large for a demo, and a FIFO, are not read at all.
  { std::ofstream(dir / "huge.demo") << head; }
  std::filesystem::resize_file(dir / "huge.demo", 100u << 20);
  ran = replay(dir, saves + (dir / "huge.demo").string());
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("larger than 64 MB"), std::string::npos) << ran.err;
  makeFifo(dir / "fifo.demo");
  HangGuard guard(20);
  ran = replay(dir, saves + (dir / "fifo.demo").string());
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("not a regular file"), std::string::npos) << ran.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "saves"));
}

constexpr const char* kShortGame =
    "1 down up\n2 up up\n3 down space\n20 down right\n90 down down\n150 up right\n151 down f5\n"
    "200 up down\n";

// Records a session headless with a recorder set up by the caller, as
// recordDemo does; `during` is called after each frame, once the recorder
// has seen it.
void recordWith(DemoRecorder& recorder, const std::filesystem::path& file,
                const std::string& script, int64_t lastFrame,
                const std::function<void(int64_t)>& during = nullptr) {
  HeadlessRun run;
  std::ofstream(run.dir() / "Level.sav", std::ios::binary).write("\3\0\0\0", 4);
  std::string why;
  ASSERT_TRUE(recorder.open(file, why)) << why;
  recorder.attach(*run.program);
  run.program->setFrameObserver(&run);
  run.poke = [&](int64_t frame, WorldState&) {
    recorder.afterFrame();
    if (during) during(frame);
  };
  EXPECT_EQ(run.run(script, lastFrame), 0);
  recorder.finish();
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The last session's demo is worth keeping once a game has started in it: a
// start that fails, or a session that only showed the title, leaves the last
// game's demo whole, and nothing beside it.
TEST(Demo, TheLastSessionIsReplacedOnlyBySessionInWhichAGameStarted) {
  ScratchDir dir(false);
  const std::filesystem::path last = dir / "last-session.demo";
  const std::string older = "the last game's demo\n";
  std::ofstream(last) << older;

  {
    DemoRecorder failedStart;
    std::string why;
    ASSERT_TRUE(failedStart.open(last, why)) << why;
    failedStart.finish();
  }
  EXPECT_EQ(readFileText(last), older);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"last-session.demo"});

  DemoRecorder titleOnly;
  titleOnly.keep = DemoRecorder::Keep::FromTheFirstGame;
  recordWith(titleOnly, last, "1 down up\n2 up up\n", 120);
  EXPECT_EQ(readFileText(last), older);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"last-session.demo"});

  DemoRecorder game;
  game.keep = DemoRecorder::Keep::FromTheFirstGame;
  std::string seen[2];
  recordWith(game, last, kShortGame, 240, [&](int64_t frame) {
    if (frame == 2) seen[0] = readFileText(last);
    if (frame == 4) seen[1] = readFileText(last);
  });
  EXPECT_EQ(seen[0], older);  // still on the title
  EXPECT_EQ(seen[1].rfind("# A Vel demo", 0), 0u) << seen[1];
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"last-session.demo"});
  const Ran ran = replay(dir, last.string());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("ran true to its last frame 240"), std::string::npos) << ran.err;

  // --record's file takes its name once the first frame has run.
  DemoRecorder recorded;
  recordWith(recorded, dir / "record.demo", "1 down up\n", 10, [&](int64_t frame) {
    if (frame == 0) seen[0] = readFileText(dir / "record.demo");
  });
  EXPECT_EQ(seen[0].rfind("# A Vel demo", 0), 0u) << seen[0];
}

// A recording the disk cannot hold is told once, with the file's name, the
// session goes on, and the file stays a demo that reads up to its last whole
// line.
TEST(Demo, ARecordingThatCannotBeWrittenIsToldOnceAndStaysReadable) {
  ScratchDir dir(false);
  DemoRecorder whole;
  recordWith(whole, dir / "whole.demo", kShortGame, 240);
  const std::string full = readFileText(dir / "whole.demo");
  ASSERT_GT(full.size(), 60u);

  // A file size limit fails writes as a full disk does; the limit falls
  // inside the key lines.
  DemoRecorder cut;
  std::vector<std::string> told;
  cut.onFailure = [&](const std::string& why) { told.push_back(why); };
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  recordWith(cut, dir / "cut.demo", kShortGame, 240, [&](int64_t frame) {
    if (frame != 0) return;
    rlimit small = before;
    small.rlim_cur = full.size() - 60;
    ::setrlimit(RLIMIT_FSIZE, &small);
  });
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previous);

  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("cannot write the demo " + (dir / "cut.demo").string()), std::string::npos)
      << told[0];
  const std::string kept = readFileText(dir / "cut.demo");
  ASSERT_FALSE(kept.empty());
  EXPECT_LE(kept.size(), full.size() - 60);
  EXPECT_EQ(kept.back(), '\n');
  EXPECT_EQ(full.compare(0, kept.size(), kept), 0);
  Script script;
  ScriptError error;
  EXPECT_TRUE(parseScript(kept, script, error)) << error.line << ": " << error.message;
  EXPECT_TRUE(script.isDemo());
}

TEST(Demo, Base64RoundTrips) {
  for (const std::string& bytes : {std::string(), std::string("\0", 1), std::string("ab"),
                                   std::string("abc"), std::string("\xff\x00\x7f\x80", 4)}) {
    std::string back;
    EXPECT_TRUE(decodeBase64(encodeBase64(bytes), back));
    EXPECT_EQ(back, bytes);
  }
}

}  // namespace
}  // namespace vel::test
