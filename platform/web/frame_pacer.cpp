/*
 * Keeps a frame deadline, advancing it 16.67 ms per frame run; a gap above about 67 ms restarts
 * it.
 */
#include "platform/web/frame_pacer.h"

namespace vel {

int FramePacer::framesDue(double nowMs) {
  if (!started_ || nowMs - next_ > kMaxFramesPerCallback * kFrameMs) {
    started_ = true;
    next_ = nowMs;
  }
  int due = 0;
  while (due < kMaxFramesPerCallback && nowMs >= next_ - kEarlyMs) {
    ++due;
    next_ += kFrameMs;
  }
  return due;
}

}  // namespace vel
