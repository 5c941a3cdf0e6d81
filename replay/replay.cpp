// vel-replay's run: the script played through a headless session, with
// its trace, shots and checks written as asked.
#include "replay/replay.h"

#include <algorithm>
#include <memory>

#include "replay/field_rules.h"
#include "replay/session.h"

namespace vel {
namespace {

// What --check adds to a run: every field's range after every frame, and how
// far the games went.
class Checker {
 public:
  explicit Checker(const Program& program) : program_(program) {}

  void frame(int64_t frame) {
    const WorldState& w = program_.game.world;
    const uint32_t rng = program_.game.rng.state();
    if (checked.frame < 0) {
      FieldCheck c;
      checkFields(c, w, program_.soundBank.soundOn);
      if (frame > 0) checkStep(c, before_, rngBefore_, w, rng);
      if (!c.ok()) {
        checked.frame = frame;
        checked.failure = c.failure();
      }
    }
    ++checked.framesChecked;
    if (w.onTitleScreen == 0) {
      if (frame == 0 || before_.onTitleScreen == 1) ++checked.gamesStarted;
      checked.deepestLevel = std::max(checked.deepestLevel, w.level);
      if (w.level >= 0 && w.level <= kLastLevel) ++checked.framesInLevel[w.level];
    }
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
  Checker checker(*session.program);
  session.onFrame = [&](int64_t frame) {
    if (options.check) checker.frame(frame);
    const auto shot = options.shots.find(frame);
    if (shot != options.shots.end() && !session.presenter.front.empty() &&
        !writeScreenshot(shot->second, session.presenter.front.data())) {
      std::fprintf(stderr, "vel-replay: cannot write the picture of frame %lld to %s\n",
                   static_cast<long long>(frame), shot->second.c_str());
    }
  };
  const int exitCode = session.run();
  if (check != nullptr) *check = checker.checked;
  return exitCode;
}

bool writeScreenshot(const std::string& path, const uint16_t* pixels) {
  constexpr uint32_t kRowBytes = kScreenWidth * 3;
  constexpr uint32_t kDataBytes = kRowBytes * kScreenHeight;
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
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
      const uint32_t r = (in[x] >> 11) & 0x1F;
      const uint32_t g = (in[x] >> 5) & 0x3F;
      const uint32_t b = in[x] & 0x1F;
      out[3 * x + 0] = static_cast<uint8_t>((b << 3) | (b >> 2));
      out[3 * x + 1] = static_cast<uint8_t>((g << 2) | (g >> 4));
      out[3 * x + 2] = static_cast<uint8_t>((r << 3) | (r >> 2));
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                  std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace vel
