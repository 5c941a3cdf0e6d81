// vel-replay's run: the script played through a headless session, with
// its trace, shots and checks written as asked.
#include "replay/replay.h"

#include <algorithm>
#include <memory>

#include "platform/utf8_path.h"
#include "replay/demo.h"
#include "replay/field_rules.h"
#include "replay/session.h"

namespace vel {
namespace {

// What --check adds to a run: every field's range after every frame, and how
// far the games went.
class Checker {
 public:
  // The checker reads the program's game and sound state through this reference on every frame, so
  // the program must outlive it.
  explicit Checker(const Program& program) : program_(program) {}

  // Once a rule has failed, checked.frame is no longer negative and no more rules are checked. The
  // frame and level counts still go on to the end of the run.
  void frame(int64_t frame) {
    const WorldState& w = program_.game.world;
    const uint32_t rng = program_.game.rng.state();
    if (checked.frame < 0) {
      FieldCheck c;
      checkFields(c, w, program_.soundBank.soundOn);
      // Frame 0 has no earlier frame, so the step rules start at frame 1. They compare against
      // before_ and rngBefore_, which the previous call saved.
      if (frame > 0) checkStep(c, before_, rngBefore_, w, rng);
      if (!c.ok()) {
        checked.frame = frame;
        checked.failure = c.failure();
      }
    }
    ++checked.framesChecked;
    if (w.onTitleScreen == 0) {
      // A game is counted when the first frame is already past the title screen, or when the title
      // flag goes from 1 to 0 between two frames.
      if (frame == 0 || before_.onTitleScreen == 1) ++checked.gamesStarted;
      checked.deepestLevel = std::max(checked.deepestLevel, w.level);
      // The bounds test keeps an out-of-range level from indexing outside framesInLevel.
      if (w.level >= 0 && w.level <= kLastLevel) ++checked.framesInLevel[w.level];
    }
    // This is saved only after the checks and counts, so that the next frame is compared with this
    // one.
    before_ = w;
    rngBefore_ = rng;
  }

  ReplayCheck checked;

 private:
  const Program& program_;
  WorldState before_;
  uint32_t rngBefore_ = 0;
};

}  // namespace

int runReplay(const ReplayOptions& options, ReplayCheck* check) {
  HeadlessSession session;
  session.setScript(options.events, options.lastFrame);
  session.traceTo(options.trace, options.blits);
  session.showOn(options.display);
  session.program->saveFolder = options.saveFolder;
  // The default of -1 keeps the program's own sound switch.
  if (options.soundOn >= 0) session.program->soundBank.soundOn = options.soundOn;
  Checker checker(*session.program);
  DemoChecker demo(options.demo);
  session.onFrame = [&](int64_t frame) {
    if (options.check) checker.frame(frame);
    if (options.demo.version > 0) demo.afterFrame(frame, *session.program);
    const auto shot = options.shots.find(frame);
    // A picture is written only for a listed frame, and only once the presenter holds one. A
    // failed write is reported and the run goes on.
    if (shot != options.shots.end() && !session.presenter.front.empty() &&
        !writeScreenshot(shot->second, session.presenter.front.data())) {
      std::fprintf(stderr, "vel-replay: cannot write the picture of frame %lld to %s\n",
                   static_cast<long long>(frame), shot->second.c_str());
    }
  };
  const int exitCode = session.run();
  // The demo's results are copied in even when --check was not asked for, so demoVerdict can
  // always read them.
  ReplayCheck& checked = checker.checked;
  checked.framesRun = session.framesRun;
  checked.differsAt = demo.differsAt();
  checked.checksumSeen = demo.checksumSeen();
  checked.checksumExpected = demo.checksumExpected();
  checked.trueTo = demo.trueTo();
  checked.endTrue = demo.endTrue();
  if (check != nullptr) *check = checked;
  return exitCode;
}

// For example, with frames -1 a demo whose end line names frame 500 runs to 500. A cut-short demo
// with its last key at 300 and last check at 320 runs to 320. A plain script runs to its last
// event's frame.
void prepareReplay(const Script& script, int64_t frames, ReplayOptions& options) {
  options.events = script.events;
  const DemoHeader& demo = script.demo;
  if (frames < 0 && script.isDemo())
    frames = demo.endFrame >= 0 ? demo.endFrame : lastKnownFrame(script);
  options.lastFrame = frames >= 0 ? frames : lastScriptFrame(options.events);
  if (script.isDemo()) {
    options.soundOn = demo.soundOn ? 1 : 0;
    options.demo = demo;
  }
}

int demoVerdict(const Script& script, const ReplayOptions& options, const ReplayCheck& check,
                std::string& message) {
  const DemoHeader& demo = script.demo;
  message.clear();
  if (!script.isDemo()) return 0;
  // The first differing checked frame takes precedence over every other verdict, even a missing
  // end line.
  if (check.differsAt >= 0) {
    message = "frame " + std::to_string(check.differsAt) +
              ": the world differs from the demo's (checksum " + checksumText(check.checksumSeen) +
              ", the demo says " + checksumText(check.checksumExpected) + ")";
    return kDemoDiffers;
  }
  const std::string checked =
      check.trueTo >= 0 ? "true to its check of frame " + std::to_string(check.trueTo) + ", " : "";
  if (demo.endFrame < 0) {
    message = "has no end line (cut short): played to frame " +
              std::to_string(check.framesRun - 1) + ", " + checked + "unchecked after";
    return kDemoUnchecked;
  }
  const std::string end = std::to_string(demo.endFrame);
  // If the caller chose fewer frames than the demo has, the run still passes, and the message says
  // the rest went unchecked.
  if (options.lastFrame < demo.endFrame) {
    message = "played to frame " + std::to_string(options.lastFrame) + ", not to its last frame " +
              end + ": " + checked + "unchecked after";
    return 0;
  }
  if (!check.endTrue) {
    message = "frame " + std::to_string(check.framesRun - 1) +
              ": the game ended there, before the demo's last frame " + end;
    return kDemoDiffers;
  }
  message = "ran true to its last frame " + end;
  return 0;
}

bool writeScreenshot(const std::string& path, const uint16_t* pixels) {
  // Each row is 640 × 3 = 1920 bytes, a multiple of 4, so BMP rows need no padding.
  constexpr uint32_t kRowBytes = kScreenWidth * 3;
  constexpr uint32_t kDataBytes = kRowBytes * kScreenHeight;
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The header is 54 bytes: a 14-byte file header, then a 40-byte info header. The fields are
  // little-endian, and the zero fields leave the picture uncompressed.
  put32(2, 54 + kDataBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, kScreenWidth);
  put32(22, kScreenHeight);
  header[26] = 1;
  header[28] = 24;
  put32(34, kDataBytes);
  std::vector<uint8_t> data(kDataBytes);
  for (int32_t y = 0; y < kScreenHeight; ++y) {
    // Rows are stored bottom-up.
    uint8_t* out = data.data() + static_cast<size_t>(kScreenHeight - 1 - y) * kRowBytes;
    const uint16_t* in = pixels + static_cast<size_t>(y) * kScreenWidth;
    for (int32_t x = 0; x < kScreenWidth; ++x) {
      // Each channel is widened to 8 bits by repeating its top bits. Red 31 becomes 248 | 7 = 255,
      // and green 63 becomes 252 | 3 = 255.
      const uint32_t r = (in[x] >> 11) & 0x1F;
      const uint32_t g = (in[x] >> 5) & 0x3F;
      const uint32_t b = in[x] & 0x1F;
      // BMP keeps each pixel's bytes in blue, green, red order.
      out[3 * x + 0] = static_cast<uint8_t>((b << 3) | (b >> 2));
      out[3 * x + 1] = static_cast<uint8_t>((g << 2) | (g >> 4));
      out[3 * x + 2] = static_cast<uint8_t>((r << 3) | (r >> 2));
    }
  }
  std::FILE* file = openFile(utf8Path(path), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                  std::fwrite(data.data(), 1, data.size(), file) == data.size();
  // The file is closed even when a write failed. fclose's result counts too, because buffered
  // bytes may only fail when they are flushed at close.
  return std::fclose(file) == 0 && ok;
}

}  // namespace vel
