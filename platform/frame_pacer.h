// Paces the game to 60 frames a second, on the desktop and in the browser
// alike. FramePacer is pure logic: given the time, it says how many frames
// are due now and, when none is, how long to wait for the next; it never
// reads a clock itself, so its tests drive it with made-up times.
// WallClockPacer puts it on the real clock for the desktop's loop.
#pragma once
#include <chrono>
#include <cstdint>

namespace vel {

class FramePacer {
 public:
  // A frame lasts 1/60 s: 16 666.67 us. Frame n of a schedule is due n * 1e6
  // / 60 us after its start, computed afresh each time, so rounding never
  // adds up into drift.
  static constexpr int64_t kSecondUs = 1'000'000;
  static constexpr int64_t kFramesPerSecond = 60;
  // A frame this close before its time runs: a display's refreshes jitter
  // around the frame times of a 60 Hz screen.
  static constexpr int64_t kEarlyUs = 2'000;
  // The one stall rule: a schedule more than this far behind (a dragged
  // window, a hidden tab, a debugger, a slow disk) starts afresh instead of
  // racing through the missed frames. Less is made up in full.
  static constexpr int64_t kStallUs = 100'000;
  // With vsync, no frame starts sooner than half a frame after the last
  // present: a vsync that does not wait then shows itself by presents far
  // closer than a frame, and the game never runs at more than twice its
  // speed meanwhile.
  static constexpr int64_t kVsyncFloorUs = kSecondUs / kFramesPerSecond / 2;
  // A present this soon after the last one did not wait for a 60 Hz refresh.
  static constexpr int64_t kEarlyPresentUs = kSecondUs / kFramesPerSecond - 2'000;
  // This many more early presents than timely ones show that the vsync does
  // not wait; a real one is rarely early at all.
  static constexpr int kEarlyPresentsToGiveUp = 30;
  // The browser's animation callbacks may run this many frames at once, to
  // keep up with a display slower than 60 Hz or a callback that came late.
  static constexpr int kMaxFramesPerCallback = 4;

  struct Step {
    int frames;      // to run now
    int64_t waitUs;  // when none is due: how long until one is
  };

  // At time `nowUs` (on any steady clock): the frames due, at most
  // `maxFrames`, which the caller runs now.
  Step advance(int64_t nowUs, int maxFrames);
  // The browser's form: an animation callback's time stamp in milliseconds,
  // and the frames to run in it.
  int framesDue(double nowMs);

  // With vsync, the display's refresh sets the pace, and `presented` watches
  // whether it really waits.
  void setVsync(bool on);
  bool vsync() const { return vsync_; }
  // After each present. False when the vsync does not hold the pace: it is
  // given up and deadlines take over.
  bool presented(int64_t nowUs);
  // Forget the old rhythm, e.g. after the display was rebuilt.
  void restart() { running_ = false; }

 private:
  int64_t frameTime(int64_t frame) const { return start_ + frame * kSecondUs / kFramesPerSecond; }

  bool vsync_ = false;
  bool running_ = false;
  int64_t start_ = 0;  // when frame 0 of the schedule was due
  int64_t next_ = 0;   // the next frame's number
  bool presentedOnce_ = false;
  int64_t lastPresent_ = 0;
  int early_ = 0;
};

// The pacer on the real clock: returns when the next frame may start,
// sleeping until then.
class WallClockPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static int64_t nowUs();

  void waitForNextFrame();
  bool framePresented() { return pacer_.presented(nowUs()); }
  void setVsync(bool on) { pacer_.setVsync(on); }
  bool vsync() const { return pacer_.vsync(); }
  void restart() { pacer_.restart(); }

 private:
  FramePacer pacer_;
};

}  // namespace vel
