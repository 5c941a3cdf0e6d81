// The message queue's order: posted messages, then the quit message, then
// input, and a paint message only when nothing else waits and the window can
// be seen.
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"

namespace vel {
namespace {

// Drives a WindowSystem over a headless backend and checks the order in which its queue hands out
// messages. The Queue fixture registers a Recorder as the window procedure and creates the window
// in SetUp, so each test starts after the creation messages have already been recorded. The
// Recorder logs every message it is handed and passes close on to the default handling. Tests take
// messages through next(), which peeks before taking, so an empty queue yields 0.
class Recorder : public WindowProcedure {
 public:
  int64_t handle(uint32_t id, uint64_t wParam, int64_t lParam) override {
    seen.push_back(Message{id, wParam, lParam});
    // Close goes on to the default handling, which destroys the window; this is what lets the quit
    // test check windowExists() afterwards.
    if (windows != nullptr && id == msg::kClose) return windows->defWindowProc(id, wParam, lParam);
    return 0;
  }
  std::vector<Message> seen;
  WindowSystem* windows = nullptr;
};

struct Queue : ::testing::Test {
  void SetUp() override {
    recorder.windows = &windows;
    ASSERT_TRUE(windows.registerClass("vel", recorder));
    ASSERT_TRUE(windows.createWindow("vel", "Vel", 648, 526));
  }
  // 0 stands for an empty queue, so the tests can tell "nothing waits" apart from any real message
  // id.
  uint32_t next() {
    Message m;
    if (!windows.peekMessage(m)) return 0;
    windows.getMessage(m);
    return m.id;
  }
  // The backend is declared before windows because windows is built from a reference to it, and
  // members are constructed in declaration order.
  HeadlessWindows backend;
  WindowSystem windows{backend};
  Recorder recorder;
};

TEST_F(Queue, CreationAsksForSizeLimitsThenReportsThePosition) {
  ASSERT_EQ(recorder.seen.size(), 2u);
  EXPECT_EQ(recorder.seen[0].id, msg::kGetMinMaxInfo);
  EXPECT_EQ(recorder.seen[1].id, msg::kMove);
}

TEST_F(Queue, PaintComesOnlyWhenNothingElseWaitsAndTheWindowIsVisible) {
  EXPECT_EQ(next(), 0u);  // hidden: nothing at all
  windows.showWindow(1);
  EXPECT_EQ(next(), msg::kPaint);
  EXPECT_EQ(next(), msg::kPaint);  // never validated, so it keeps coming
  windows.postKey(true, vk::kLeft);
  windows.postMessage(msg::kPaint, 0, 0);
  EXPECT_EQ(next(), msg::kPaint);  // the posted one first
  EXPECT_EQ(next(), msg::kKeyDown);
  // A minimised window counts as not visible, so even the endless paint stops.
  backend.minimisedFlag = true;
  EXPECT_EQ(next(), 0u);
}

TEST_F(Queue, PostedMessagesAndQuitGoBeforeInput) {
  windows.showWindow(1);
  windows.postKey(true, vk::kSpace);
  windows.postMessage(msg::kClose, 0, 0);
  EXPECT_EQ(next(), msg::kClose);
  Message m;
  windows.dispatchMessage(Message{msg::kClose, 0, 0});  // destroys the window
  EXPECT_FALSE(windows.windowExists());
  windows.postQuitMessage(0);
  // The quit message can still be peeked, but getMessage returns false for it, which is how a
  // message loop knows to stop.
  ASSERT_TRUE(windows.peekMessage(m));
  EXPECT_FALSE(windows.getMessage(m));
  EXPECT_EQ(m.id, msg::kQuit);
}

TEST_F(Queue, AcceleratorsTurnKeysIntoCommands) {
  struct Case {
    std::vector<std::pair<bool, uint32_t>> keys;  // taken from the queue in order
    bool translated;
    uint64_t command;
  };
  const Case cases[] = {
      {{{true, vk::kEscape}}, true, cmd::kEscape},
      {{{true, vk::kF5}}, true, cmd::kSound},
      {{{true, vk::kCtrl}, {true, vk::kF5}}, true, cmd::kSound},
      {{{true, vk::kShift}, {true, vk::kEscape}}, true, cmd::kEscape},
      {{{true, vk::kLetterT}}, false, 0},
      {{{true, vk::kCtrl}, {true, vk::kLetterT}}, true, cmd::kCtrlT},
      {{{true, vk::kCtrl}, {false, vk::kCtrl}, {true, vk::kLetterT}}, false, 0},
      {{{true, vk::kSpace}}, false, 0},
  };
  windows.showWindow(1);
  for (const Case& c : cases) {
    recorder.seen.clear();
    bool translated = false;
    for (auto [down, key] : c.keys) {
      windows.postKey(down, key);
      Message m;
      ASSERT_TRUE(windows.peekMessage(m));
      windows.getMessage(m);
      // Only the last key's result is kept; in the Ctrl-down, Ctrl-up, T case that is T, pressed
      // with Ctrl already released.
      translated = windows.translateAccelerator(m);
    }
    // Releasing both modifiers and draining until a paint, which comes only when the queue is
    // empty, keeps one case's held keys from reaching the next.
    windows.postKey(false, vk::kCtrl);
    windows.postKey(false, vk::kShift);
    while (next() != msg::kPaint) {
    }
    EXPECT_EQ(translated, c.translated);
    if (c.translated) {
      ASSERT_EQ(recorder.seen.size(), 1u);
      EXPECT_EQ(recorder.seen[0].id, msg::kCommand);
      EXPECT_EQ(recorder.seen[0].wParam & 0xFFFF, c.command);
    }
  }
}

}  // namespace
}  // namespace vel
