// The frame pacer on made-up clocks: sixty frames a second without drift at
// any refresh rate or wake-up delay, one stall rule for the desktop's loop
// and the browser's callbacks, and a vsync that does not wait given up.
#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vel {
namespace {

constexpr int64_t kFrameUs = FramePacer::kSecondUs / FramePacer::kFramesPerSecond;

// The desktop's loop on a made-up clock: before each frame it asks the
// pacer and sleeps as told, each sleep overshooting by `lateUs(i)`. Returns
// the time each frame started.
template <typename Late>
std::vector<int64_t> desktopFrames(FramePacer& pacer, int64_t& now, int count, Late lateUs) {
  std::vector<int64_t> starts;
  for (int i = 0; static_cast<int>(starts.size()) < count; ++i) {
    const FramePacer::Step step = pacer.advance(now, 1);
    if (step.frames == 0) {
      EXPECT_GT(step.waitUs, 0);
      now += step.waitUs + lateUs(i);
      continue;
    }
    EXPECT_EQ(step.frames, 1);
    starts.push_back(now);
    now += 3'000;  // the frame's own work
  }
  return starts;
}

TEST(FramePacer, TheDesktopRunsSixtyFramesASecondWithoutDrift) {
  struct Case {
    const char* what;
    int64_t lateUs;  // how late each sleep wakes, at most
  };
  for (const Case& c : {Case{"exact wake-ups", 0}, Case{"wake-ups up to 1.9 ms late", 1'900},
                        Case{"wake-ups up to 5 ms late", 5'000}}) {
    SCOPED_TRACE(c.what);
    FramePacer pacer;
    int64_t now = 123'456'789;
    const int64_t start = now;
    // Ten minutes of frames; the wake-up delays vary from frame to frame.
    const auto late = [&](int i) {
      return c.lateUs == 0 ? 0 : (int64_t{i} * 7919) % (c.lateUs + 1);
    };
    const std::vector<int64_t> starts = desktopFrames(pacer, now, 36'000, late);
    for (size_t k = 1; k < starts.size(); ++k) {
      // Never before its time (less the allowed jitter), never a frame later.
      const int64_t due = start + static_cast<int64_t>(k) * FramePacer::kSecondUs / 60;
      ASSERT_GE(starts[k], due - FramePacer::kEarlyUs) << k;
      ASSERT_LE(starts[k], due + c.lateUs + 3'000) << k;
    }
    EXPECT_LE(starts.back() - start, 600 * FramePacer::kSecondUs);
  }
}

// Frames run over one second of callbacks at the given refresh rate.
int framesInOneSecond(double hz, double startMs) {
  FramePacer pacer;
  int frames = 0;
  const int callbacks = static_cast<int>(std::lround(hz));
  for (int i = 0; i < callbacks; ++i) frames += pacer.framesDue(startMs + i * 1000.0 / hz);
  return frames;
}

TEST(FramePacer, TheBrowserRunsSixtyFramesASecondAtAnyRefreshRate) {
  for (const double hz : {30.0, 59.94, 60.0, 75.0, 120.0, 144.0, 240.0}) {
    for (const double start : {0.0, 1000.0, 123456.789}) {
      EXPECT_NEAR(framesInOneSecond(hz, start), 60, 1) << hz << " Hz from " << start << " ms";
    }
  }
  // Above 60 Hz, never more than one frame in a callback.
  FramePacer pacer;
  for (int i = 0; i < 1440; ++i) EXPECT_LE(pacer.framesDue(i * 1000.0 / 144.0), 1) << i;
}

// The same rule holds whether frames are taken one at a time (the desktop)
// or a few per callback (the browser): a gap up to the stall limit is made
// up in full, a longer one starts the schedule afresh with a single frame.
TEST(FramePacer, OneStallRuleForEveryLoop) {
  struct Case {
    int64_t gapUs;  // after frame 0 was run on time
    int maxFrames;
    int framesMadeUp;  // run at once when the gap ends, taking as many as allowed
  };
  const Case cases[] = {
      {50'000, 1, 3},  {50'000, 4, 3},  {90'000, 1, 5},     {90'000, 4, 5},
      {200'000, 1, 1}, {200'000, 4, 1}, {10'000'000, 1, 1}, {10'000'000, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gapUs << " us gap, " << c.maxFrames << " a call");
    FramePacer pacer;
    ASSERT_EQ(pacer.advance(0, c.maxFrames).frames, 1);
    int run = 0;
    int calls = 0;
    // Calls at the same moment, as a loop that finds frames due does.
    for (FramePacer::Step step{1, 0}; step.frames > 0; ++calls) {
      step = pacer.advance(c.gapUs, c.maxFrames);
      run += step.frames;
    }
    EXPECT_EQ(run, c.framesMadeUp);
    // After that, the next frame is due one frame after the last one run.
    const FramePacer::Step next = pacer.advance(c.gapUs, c.maxFrames);
    EXPECT_EQ(next.frames, 0);
    EXPECT_GT(next.waitUs, 0);
    EXPECT_LE(next.waitUs, kFrameUs + FramePacer::kEarlyUs);
  }
}

TEST(FramePacer, AVsyncThatDoesNotWaitIsGivenUp) {
  FramePacer pacer;
  pacer.setVsync(true);
  int64_t now = 5'000'000;
  int64_t lastStart = -1;
  int presents = 0;
  // A present that returns at once: the clock moves only by the frame's work
  // and the pacer's waits.
  while (pacer.vsync() && presents < 1000) {
    const FramePacer::Step step = pacer.advance(now, 1);
    if (step.frames == 0) {
      now += step.waitUs;
      continue;
    }
    if (lastStart >= 0) {
      EXPECT_GE(now - lastStart, FramePacer::kVsyncFloorUs) << "a frame came too soon";
    }
    lastStart = now;
    now += 1'000;
    pacer.presented(now);
    ++presents;
  }
  EXPECT_FALSE(pacer.vsync());
  EXPECT_LE(presents, 60);  // within about a second
  // Deadlines take over at once.
  EXPECT_EQ(pacer.advance(now, 1).frames, 1);
  EXPECT_EQ(pacer.advance(now, 1).frames, 0);
}

TEST(FramePacer, AVsyncThatWaitsIsKept) {
  FramePacer pacer;
  pacer.setVsync(true);
  int64_t now = 0;
  int64_t refresh = 0;
  // A 60 Hz refresh; each present returns at the next one, with a little
  // jitter and an early one now and then.
  for (int frames = 0; frames < 36'000;) {
    const FramePacer::Step step = pacer.advance(now, 1);
    if (step.frames == 0) {
      now += step.waitUs;
      continue;
    }
    ++frames;
    now += 3'000;  // the frame's own work
    ++refresh;
    const int64_t at = refresh * kFrameUs + (refresh % 7 == 0 ? -3'000 : (refresh % 3) * 500);
    ASSERT_LT(now, at) << "the frame missed its refresh";
    now = at;
    ASSERT_TRUE(pacer.presented(now)) << frames;
  }
  EXPECT_TRUE(pacer.vsync());
}

}  // namespace
}  // namespace vel
