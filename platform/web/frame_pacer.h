// Decides, at each of the browser's animation callbacks, how many game frames
// are due: one per 1/60 s of real time, whatever the display's refresh rate.
#pragma once
#include <cstdint>

namespace vel {

class FramePacer {
 public:
  static constexpr double kFrameMs = 1000.0 / 60.0;
  // A callback this close before a frame's time runs it: the display's
  // refreshes jitter around the frame times of a 60 Hz screen.
  static constexpr double kEarlyMs = 2.0;
  // Frames one callback may run to keep up with a display slower than 60 Hz
  // or a callback that came late.
  static constexpr int kMaxFramesPerCallback = 4;

  // The number of frames to run at the callback with this time stamp. After
  // a pause longer than a few frames (a hidden tab, a stalled page) the
  // schedule starts afresh instead of racing to catch up.
  int framesDue(double nowMs);

 private:
  bool started_ = false;
  double next_ = 0;  // the time of the next frame
};

}  // namespace vel
