// The owner window and its message queue, with the semantics the game was
// written against: posted messages before input, the quit message once the
// posted ones are gone, and a paint message whenever nothing else is pending
// while the window is shown and not minimised. The window is never validated,
// so the paint message keeps coming and drives the frames.
#pragma once
#include <cstdint>
#include <deque>

#include "platform/keys.h"

namespace vel {

struct Message {
  uint32_t id = 0;
  uint64_t wParam = 0;
  int64_t lParam = 0;
};

struct Point {
  int32_t x = 0;
  int32_t y = 0;
};

// Size limits asked for while the window is created.
struct MinMaxInfo {
  Point reserved;
  Point maxSize;
  Point maxPosition;
  Point minTrackSize;
  Point maxTrackSize;
};

// Called for every message sent or dispatched to the window.
class WindowProcedure {
 public:
  virtual ~WindowProcedure() = default;
  virtual int64_t handle(uint32_t id, uint64_t wParam, int64_t lParam) = 0;
};

class WindowSystem;

// Sees every key and menu command a backend hands in, before it is queued:
// a recording writes them down, a demo playing keeps the player's keys from
// the game. False drops the input.
class InputFilter {
 public:
  virtual ~InputFilter() = default;
  virtual bool onKey(bool down, uint32_t virtualKey) = 0;
  virtual bool onMenuCommand(uint32_t commandId) = 0;
};

// The sizes of the owner window's frame, caption and menu, the same on every
// backend (so the window measures 648 x 526); 0 for any other metric.
int windowFrameMetric(int index);

// What a backend (a real desktop, or a scripted headless run) provides.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual bool createWindow(const char* title, int width, int height) = 0;
  virtual void destroyWindow() = 0;
  virtual void showWindow(bool shown) = 0;
  virtual void moveWindow(int x, int y, int width, int height) = 0;
  virtual bool minimised() const = 0;
  // Hands pending input (keys, close requests) to the queue. Called every
  // time the queue is looked at.
  virtual void pumpInput(WindowSystem& queue) = 0;
  virtual void messageBox(const char* text, const char* caption, uint32_t flags) = 0;
  virtual void sleep(uint32_t milliseconds) = 0;
  virtual int systemMetric(int index) const = 0;
};

class WindowSystem {
 public:
  explicit WindowSystem(WindowBackend& backend) : backend_(backend) {}

  bool registerClass(const char* className, WindowProcedure& procedure);
  // Creates the hidden window; sends WM_GETMINMAXINFO and WM_MOVE on the way.
  bool createWindow(const char* className, const char* title, int width, int height);
  bool windowExists() const { return exists_; }
  bool windowShown() const { return shown_; }
  void showWindow(int showCommand);
  void moveWindow(int x, int y, int width, int height, bool repaint);
  void destroyWindow();

  bool peekMessage(Message& out);
  // False when the message is WM_QUIT.
  bool getMessage(Message& out);
  void postMessage(uint32_t id, uint64_t wParam, int64_t lParam);
  void postQuitMessage(int exitCode);
  // Whether a close message waits among the posted ones.
  bool closeRequested() const;
  // Escape and F5 are accelerators whatever modifier is held, T only with Ctrl.
  bool translateAccelerator(const Message& message);
  void dispatchMessage(const Message& message);
  int64_t sendMessage(uint32_t id, uint64_t wParam, int64_t lParam);
  int64_t defWindowProc(uint32_t id, uint64_t wParam, int64_t lParam);

  // Input from the backend, in the order it happened: a key-down (auto-repeat
  // included), a key-up, or a menu command.
  void postKey(bool down, uint32_t virtualKey);
  void postMenuCommand(uint32_t commandId);
  // Passes that input through a filter first; null: none.
  void setInputFilter(InputFilter* filter) { filter_ = filter; }
  // Whether a key is down, as of the messages taken from the queue so far.
  bool keyDown(uint32_t virtualKey) const;

  // The menu with its four entries; only the Sound entry carries a mark.
  uint32_t checkMenuItem(uint32_t commandId, uint32_t flags);
  bool menuItemChecked(uint32_t commandId) const;

  void messageBox(const char* text, const char* caption, uint32_t flags) {
    backend_.messageBox(text, caption, flags);
  }
  void sleep(uint32_t milliseconds) { backend_.sleep(milliseconds); }
  int systemMetric(int index) const { return backend_.systemMetric(index); }

 private:
  bool nextMessage(Message& out, bool remove);

  WindowBackend& backend_;
  WindowProcedure* procedure_ = nullptr;
  InputFilter* filter_ = nullptr;
  bool registered_ = false;
  bool exists_ = false;
  bool shown_ = false;
  bool quitPosted_ = false;
  int quitCode_ = 0;
  std::deque<Message> posted_;
  std::deque<Message> input_;
  bool keys_[256] = {};
  bool soundChecked_ = false;
};

}  // namespace vel
