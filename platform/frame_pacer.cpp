// The frame schedule, the stall rule and the vsync watch; and the same on
// the real clock.
#include "platform/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace vel {

FramePacer::Step FramePacer::advance(int64_t nowUs, int maxFrames) {
  if (vsync_) {
    if (running_ && presentedOnce_ && nowUs < lastPresent_ + kVsyncFloorUs) {
      return {0, lastPresent_ + kVsyncFloorUs - nowUs};
    }
    running_ = true;
    return {maxFrames > 0 ? 1 : 0, 0};
  }
  if (!running_ || nowUs - frameTime(next_) > kStallUs) {
    running_ = true;
    start_ = nowUs;
    next_ = 0;
  }
  int frames = 0;
  while (frames < maxFrames && nowUs >= frameTime(next_) - kEarlyUs) {
    ++frames;
    ++next_;
  }
  return {frames, frames > 0 ? 0 : frameTime(next_) - nowUs};
}

int FramePacer::framesDue(double nowMs) {
  return advance(std::llround(nowMs * 1000.0), kMaxFramesPerCallback).frames;
}

void FramePacer::setVsync(bool on) {
  vsync_ = on;
  early_ = 0;
  presentedOnce_ = false;
  running_ = false;
}

bool FramePacer::presented(int64_t nowUs) {
  if (!vsync_) return true;
  const bool early = presentedOnce_ && nowUs - lastPresent_ < kEarlyPresentUs;
  lastPresent_ = nowUs;
  presentedOnce_ = true;
  early_ = early ? early_ + 1 : std::max(0, early_ - 1);
  if (early_ < kEarlyPresentsToGiveUp) return true;
  setVsync(false);
  return false;
}

int64_t WallClockPacer::nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

void WallClockPacer::waitForNextFrame() {
  for (;;) {
    const FramePacer::Step step = pacer_.advance(nowUs(), 1);
    if (step.frames > 0) return;
    // The kernel wakes us close to the frame's time; no spinning on the clock.
    std::this_thread::sleep_for(std::chrono::microseconds(step.waitUs));
  }
}

}  // namespace vel
