// The headless platform: scripted input, pictures in memory, recorded
// effects and presents.
#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstdio>

namespace vel {

// The stable sort keeps events of one frame in the order given, so a KeyDown listed before a KeyUp
// on frame 5 still goes out first. Delivery starts over from the first event, while the next
// frame's number is kept.
void HeadlessWindows::setScript(std::vector<ScriptEvent> events, int64_t lastFrame) {
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  events_ = std::move(events);
  nextEvent_ = 0;
  lastFrame_ = lastFrame;
  delivered_ = 0;
  closeSent_ = false;
}

void HeadlessWindows::pumpInput(WindowSystem& queue) {
  // While the window is hidden nothing is posted; the events wait and are not dropped.
  if (!queue.windowShown()) return;
  // A lastFrame of -1 means the script never closes the window. With lastFrame 10, the close goes
  // out once the next frame is 11, and closeSent_ keeps it to one message however often input is
  // pumped.
  if (lastFrame_ >= 0 && nextFrame_ > lastFrame_) {
    if (!closeSent_) {
      closeSent_ = true;
      queue.postMessage(msg::kClose, 0, 0);
    }
    return;
  }
  // delivered_ holds the frame whose events were already posted, so a second pump before the next
  // frame posts nothing. It starts at 0, so while the next frame is 0 nothing goes out, and events
  // of frame 0 go with those of frame 1.
  if (nextFrame_ <= delivered_) return;
  delivered_ = nextFrame_;
  // The events are sorted, so the walk stops at the first event of a later frame, and nextEvent_
  // stays past those already posted.
  while (nextEvent_ < events_.size() && events_[nextEvent_].frame <= nextFrame_) {
    const ScriptEvent& e = events_[nextEvent_++];
    switch (e.kind) {
      case ScriptEvent::Kind::KeyDown:
        queue.postKey(true, e.code);
        break;
      case ScriptEvent::Kind::KeyUp:
        queue.postKey(false, e.code);
        break;
      case ScriptEvent::Kind::Command:
        queue.postMenuCommand(e.code);
        break;
    }
  }
}

// The box never waits for an answer and its flags are not used; it is kept as "caption|text" and
// also printed.
void HeadlessWindows::messageBox(const char* text, const char* caption, uint32_t /*flags*/) {
  boxes.push_back(std::string(caption) + "|" + text);
  std::fprintf(stderr, "%s: %s\n", caption, text);
}

// The screen is a fixed 1024 by 768; every other metric comes from windowFrameMetric.
int HeadlessWindows::systemMetric(int index) const {
  switch (index) {
    case metric::kScreenWidth:
      return 1024;
    case metric::kScreenHeight:
      return 768;
    default:
      return windowFrameMetric(index);
  }
}

Result HeadlessPresenter::open(int32_t, int32_t, int32_t) {
  if (failOpen) return kFail;
  opened = true;
  return kOk;
}

Result HeadlessPresenter::present(const uint16_t* pixels) {
  // One whole screen, kScreenWidth * kScreenHeight pixels, is copied, so `pixels` must hold at
  // least that many.
  front.assign(pixels, pixels + static_cast<size_t>(kScreenWidth) * kScreenHeight);
  ++presents;
  return kOk;
}

Result HeadlessPresenter::testCooperativeLevel() {
  // Each call takes the next queued result, first to last; once the queue is empty, every call
  // reports kOk.
  if (pendingLevels.empty()) return kOk;
  const Result r = pendingLevels.front();
  pendingLevels.erase(pendingLevels.begin());
  return r;
}

namespace {

// A clip answers through its device's counters and vectors by its number, so the device must
// outlive it. A number past the end of `playing` never reports playing.
class HeadlessClip : public SoundClip {
 public:
  HeadlessClip(HeadlessSound& device, int number) : device_(device), number_(number) {}
  bool isPlaying() override {
    return number_ < static_cast<int>(device_.playing.size()) && device_.playing[number_];
  }
  void stop() override {
    ++device_.stops;
    if (number_ < static_cast<int>(device_.playing.size())) device_.playing[number_] = false;
  }
  void rewind() override { ++device_.rewinds; }
  // Playing only records the clip's number in `started`; it never sets `playing`, which the run
  // sets itself.
  Result play(uint32_t, uint32_t) override {
    device_.started.push_back(number_);
    return kOk;
  }

 private:
  HeadlessSound& device_;
  int number_;
};

}  // namespace

Result HeadlessSound::initialize(int32_t, int32_t, int32_t, int32_t) {
  if (failInitialize) return kNoSoundDevice;
  opened = true;
  return kOk;
}

Result HeadlessSound::createClip(std::unique_ptr<SoundClip>& slot, const char* fileName, uint32_t,
                                 uint32_t) {
  // Before initialize, or after release, no clip is made.
  if (!opened) return kNoSoundDevice;
  if (checkFiles) {
    // A file that fails the check returns that result and leaves the slot as it was.
    const Result checked = checkWaveFile(fileName, nullptr);
    if (failed(checked)) return checked;
  }
  // Clips are numbered from 0 in the order they are made; that number is what `started` records.
  slot = std::make_unique<HeadlessClip>(*this, clipsCreated++);
  return kOk;
}

}  // namespace vel
