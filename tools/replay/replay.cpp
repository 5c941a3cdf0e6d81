/*
 * Runs the program headless for one replay and records what each frame produced. runReplay wires
 * headless windows, presenter, image decoder and sound into a Platform, builds the Program, and
 * registers a Recorder as both its frame and blit observer. After each frame the Recorder
 * optionally checks the world's fields and step rules, appends a trace line, and writes any
 * screenshot asked for at that frame. It then clears the frame's sounds and blits and advances the
 * frame counter that the headless windows use to deliver scripted events.
 */
#include "tools/replay/replay.h"

#include <algorithm>
#include <memory>

#include "app/program.h"
#include "platform/bmp_decoder.h"
#include "tools/replay/field_rules.h"
#include "tools/replay/trace.h"

namespace vel {
namespace {

class Recorder : public FrameObserver, public BlitObserver {
 public:
  Recorder(const ReplayOptions& options, Program& program, HeadlessWindows& windows,
           HeadlessPresenter& presenter, HeadlessSound& sound)
      : options_(options),
        program_(program),
        windows_(windows),
        presenter_(presenter),
        sound_(sound) {}

  // The check and trace lines read this frame's state and lists, so they must come before the
  // lists are cleared and the counter advances; setNextFrame then tells the windows which frame is
  // due next.
  void afterFrame() override {
    if (options_.check) checkFrame();
    if (options_.trace != nullptr) {
      line_.clear();
      appendTraceLine(line_, frame_, sound_.started, program_.game.world,
                      program_.soundBank.soundOn, program_.game.rng.state(),
                      options_.blits ? &blits_ : nullptr);
      std::fwrite(line_.data(), 1, line_.size(), options_.trace);
    }
    // A shot is written only when the presenter already holds a picture, and a failed write is
    // reported without stopping the replay.
    const auto shot = options_.shots.find(frame_);
    if (shot != options_.shots.end() && !presenter_.front.empty() &&
        !writeScreenshot(shot->second, presenter_.front.data())) {
      std::fprintf(stderr, "vel-replay: cannot write the picture of frame %lld to %s\n",
                   static_cast<long long>(frame_), shot->second.c_str());
    }
    sound_.started.clear();
    blits_.clear();
    ++frame_;
    windows_.setNextFrame(frame_);
  }

  ReplayCheck checked;

  void onBlit(Slot slot, const Rect& source, int32_t x, int32_t y) override {
    if (options_.blits) blits_.push_back(TracedBlit{slot, source, x, y});
  }

 private:
  void checkFrame() {
    const WorldState& w = program_.game.world;
    const uint32_t rng = program_.game.rng.state();
    // Only the first failing frame is kept, while later frames still feed the counts below;
    // checkStep needs a previous frame, so it is skipped at frame 0.
    if (checked.frame < 0) {
      FieldCheck c;
      checkFields(c, w, program_.soundBank.soundOn);
      if (frame_ > 0) checkStep(c, before_, rngBefore_, w, rng);
      if (!c.ok()) {
        checked.frame = frame_;
        checked.failure = c.failure();
      }
    }
    ++checked.framesChecked;
    if (w.onTitleScreen == 0) {
      // A game starts when play is already under way at frame 0 or the previous frame was on the
      // title screen: title, title, play counts one game, on the third frame.
      if (frame_ == 0 || before_.onTitleScreen == 1) ++checked.gamesStarted;
      checked.deepestLevel = std::max(checked.deepestLevel, w.level);
      // Levels outside 0 to kLastLevel are not counted per level, though deepestLevel still takes
      // them.
      if (w.level >= 0 && w.level <= kLastLevel) ++checked.framesInLevel[w.level];
    }
    before_ = w;
    rngBefore_ = rng;
  }

  const ReplayOptions& options_;
  Program& program_;
  HeadlessWindows& windows_;
  HeadlessPresenter& presenter_;
  HeadlessSound& sound_;
  int64_t frame_ = 0;
  std::vector<TracedBlit> blits_;
  std::string line_;
  WorldState before_;
  uint32_t rngBefore_ = 0;
};

// The headless presenter keeps each picture for the screenshots; a real
// display, when there is one, shows it as well.
class MirroredPresenter : public Presenter {
 public:
  MirroredPresenter(HeadlessPresenter& kept, Presenter* shown) : kept_(kept), shown_(shown) {}
  Result open(int32_t width, int32_t height, int32_t bitsPerPixel) override {
    const Result r = kept_.open(width, height, bitsPerPixel);
    // The real display opens only after the kept presenter succeeds, and its own results are
    // ignored, so the replay sees only the headless presenter's outcome.
    if (!failed(r) && shown_ != nullptr) shown_->open(width, height, bitsPerPixel);
    return r;
  }
  Result present(const uint16_t* pixels) override {
    const Result r = kept_.present(pixels);
    if (shown_ != nullptr) shown_->present(pixels);
    return r;
  }
  Result testCooperativeLevel() override { return kept_.testCooperativeLevel(); }
  void close() override {
    kept_.close();
    if (shown_ != nullptr) shown_->close();
  }

 private:
  HeadlessPresenter& kept_;
  Presenter* shown_;
};

}  // namespace

// Gives 0 for an empty list, and events at negative frames never raise it.
int64_t lastScriptFrame(const std::vector<ScriptEvent>& events) {
  int64_t last = 0;
  for (const ScriptEvent& e : events) last = std::max(last, e.frame);
  return last;
}

int runReplay(const ReplayOptions& options, ReplayCheck* check) {
  HeadlessWindows windows;
  HeadlessPresenter presenter;
  MirroredPresenter shown(presenter, options.display);
  BmpImageDecoder images;
  HeadlessSound sound;
  windows.setScript(options.events, options.lastFrame);
  Platform platform{windows, shown, images, sound};
  auto program = std::make_unique<Program>(platform);
  Recorder recorder(options, *program, windows, presenter, sound);
  program->setFrameObserver(&recorder);
  program->gameDisplay.setBlitObserver(&recorder);
  const int exitCode = program->run(1);
  program.reset();
  if (check != nullptr) *check = recorder.checked;
  if (options.trace != nullptr) std::fflush(options.trace);
  return exitCode;
}

bool writeScreenshot(const std::string& path, const uint16_t* pixels) {
  // Builds an uncompressed 24-bit BMP: a 14-byte file header plus a 40-byte info header make the
  // 54, and the pixel data follows at offset 54.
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
      // Each 5- or 6-bit channel is widened to 8 bits by copying its top bits into the low ones,
      // so red 31 gives 248 | 7 = 255 and 0 stays 0.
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
  // Fails if the file cannot be opened, either write comes up short, or closing reports an error.
  return std::fclose(file) == 0 && ok;
}

}  // namespace vel
