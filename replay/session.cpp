// A headless session of the whole program: setting it up, running frames,
// and each frame's trace line.
#include "replay/session.h"

namespace vel {

// The program is made once every part it is given exists.
HeadlessSession::HeadlessSession() {
  program = std::make_unique<Program>(platform_);
  program->setFrameObserver(this);
}

// The program goes first: it still holds the parts.
HeadlessSession::~HeadlessSession() {
  program.reset();
}

void HeadlessSession::traceTo(std::FILE* file, bool blits) {
  trace_ = file;
  blits_ = blits;
  program->gameDisplay.setBlitObserver(blits ? this : nullptr);
}

void HeadlessSession::withoutDrawing() {
  program->drawing = false;
  sound.checkFiles = false;
}

int HeadlessSession::run() {
  const int exitCode = program->run(1);
  if (trace_ != nullptr) std::fflush(trace_);
  return exitCode;
}

bool HeadlessSession::loadWithoutWindow() {
  if (failed(program->soundBank.init())) return false;
  setupLevel(program->game);
  return !failed(program->gameDisplay.createDisplayAndSurfaces());
}

void HeadlessSession::afterFrame() {
  if (trace_ != nullptr) {
    line_.clear();
    appendTraceLine(line_, framesRun, sound.started, program->game.world,
                    program->soundBank.soundOn, program->game.rng.state(),
                    blits_ ? &frameBlits_ : nullptr);
    std::fwrite(line_.data(), 1, line_.size(), trace_);
  }
  if (onFrame) onFrame(framesRun);
  if (keepSounds) frameSounds.push_back(sound.started);
  sound.started.clear();
  frameBlits_.clear();
  ++framesRun;
  windows.setNextFrame(framesRun);
}

void HeadlessSession::onBlit(Slot slot, const Rect& source, int32_t x, int32_t y) {
  frameBlits_.push_back(TracedBlit{slot, source, x, y});
}

Result HeadlessSession::MirroredPresenter::open(int32_t width, int32_t height,
                                                int32_t bitsPerPixel) {
  const Result r = session_.presenter.open(width, height, bitsPerPixel);
  if (!failed(r) && session_.shown_ != nullptr) session_.shown_->open(width, height, bitsPerPixel);
  return r;
}

Result HeadlessSession::MirroredPresenter::present(const uint16_t* pixels) {
  const Result r = session_.presenter.present(pixels);
  if (session_.shown_ != nullptr) session_.shown_->present(pixels);
  return r;
}

void HeadlessSession::MirroredPresenter::close() {
  session_.presenter.close();
  if (session_.shown_ != nullptr) session_.shown_->close();
}

}  // namespace vel
