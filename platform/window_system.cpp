// The owner window's message queue, with the order of messages the game
// was written against.
#include "platform/window_system.h"

#include <algorithm>
#include <cstring>

namespace vel {

// Fixed sizes that no backend is asked for, so the frame, caption and menu measure the same
// everywhere.
int windowFrameMetric(int index) {
  switch (index) {
    case metric::kFrameWidth:
    case metric::kFrameHeight:
      return 4;
    case metric::kCaptionHeight:
    case metric::kMenuHeight:
      return 19;
    default:
      return 0;
  }
}

bool WindowSystem::registerClass(const char* className, WindowProcedure& procedure) {
  // A class registers once: a second call fails even with another procedure. Only the procedure's
  // address is kept, so it must outlive its use here.
  if (className == nullptr || registered_) return false;
  procedure_ = &procedure;
  registered_ = true;
  return true;
}

bool WindowSystem::createWindow(const char* className, const char* title, int width, int height) {
  // Only the class name "vel" is accepted, and the backend may still refuse (WebWindows does while
  // its window exists).
  if (!registered_ || className == nullptr || std::strcmp(className, "vel") != 0) return false;
  if (!backend_.createWindow(title, width, height)) return false;
  exists_ = true;
  // A new window stays hidden, so no paint message comes until showWindow gets a nonzero command.
  shown_ = false;
  // As on the desktop, the window asks for its size limits and reports its
  // first position while it is being created.
  MinMaxInfo info;
  info.maxSize = {width, height};
  info.maxTrackSize = {width, height};
  // The procedure may write to info, but nothing reads it after the call.
  sendMessage(msg::kGetMinMaxInfo, 0, reinterpret_cast<int64_t>(&info));
  sendMessage(msg::kMove, 0, 0);
  return true;
}

void WindowSystem::showWindow(int showCommand) {
  if (!exists_) return;
  shown_ = showCommand != 0;
  backend_.showWindow(shown_);
}

void WindowSystem::moveWindow(int x, int y, int width, int height, bool /*repaint*/) {
  if (!exists_) return;
  backend_.moveWindow(x, y, width, height);
  // The low 16 bits of each coordinate are packed with y high: x 10, y 20 gives 0x0014000A; x -1
  // becomes 0xFFFF.
  sendMessage(msg::kMove, 0, (static_cast<int64_t>(y & 0xFFFF) << 16) | (x & 0xFFFF));
}

void WindowSystem::destroyWindow() {
  if (!exists_) return;
  // Cleared before the destroy message, so the procedure's sends and posts from inside it are
  // ignored.
  exists_ = false;
  shown_ = false;
  // Input already queued for the window goes nowhere once it is gone.
  input_.clear();
  backend_.destroyWindow();
  // Called directly because sendMessage refuses once exists_ is false.
  if (procedure_ != nullptr) procedure_->handle(msg::kDestroy, 0, 0);
}

bool WindowSystem::nextMessage(Message& out, bool remove) {
  // Backend input is pumped on every look, so it reaches input_ through postKey before the queues
  // are read.
  backend_.pumpInput(*this);
  if (!posted_.empty()) {
    out = posted_.front();
    if (remove) posted_.pop_front();
    return true;
  }
  if (quitPosted_) {
    out = Message{msg::kQuit, static_cast<uint64_t>(quitCode_), 0};
    // A peek leaves the quit pending, so the following get returns it again.
    if (remove) quitPosted_ = false;
    return true;
  }
  if (!input_.empty()) {
    out = input_.front();
    // keys_ changes only when a message is taken, so a peek never moves keyDown.
    if (remove) {
      input_.pop_front();
      const uint32_t key = static_cast<uint32_t>(out.wParam & 0xFF);
      if (out.id == msg::kKeyDown) keys_[key] = true;
      if (out.id == msg::kKeyUp) keys_[key] = false;
    }
    return true;
  }
  // The paint message is made afresh each time and never removed, so it repeats whenever the
  // queues are empty.
  if (exists_ && shown_ && !backend_.minimised()) {
    out = Message{msg::kPaint, 0, 0};
    return true;
  }
  return false;
}

bool WindowSystem::peekMessage(Message& out) {
  return nextMessage(out, false);
}

bool WindowSystem::getMessage(Message& out) {
  // The game only calls this after a peek found something, so there is
  // always a message to take; an empty queue reads as the quit message.
  if (!nextMessage(out, true)) out = Message{msg::kQuit, 0, 0};
  return out.id != msg::kQuit;
}

void WindowSystem::postMessage(uint32_t id, uint64_t wParam, int64_t lParam) {
  // Posts are dropped without a window; postQuitMessage has no such check.
  if (!exists_) return;
  posted_.push_back(Message{id, wParam, lParam});
}

bool WindowSystem::closeRequested() const {
  return std::any_of(posted_.begin(), posted_.end(),
                     [](const Message& m) { return m.id == msg::kClose; });
}

void WindowSystem::postQuitMessage(int exitCode) {
  // Only one quit waits; a later call replaces the exit code.
  quitPosted_ = true;
  quitCode_ = exitCode;
}

void WindowSystem::postKey(bool down, uint32_t virtualKey) {
  if (!exists_) return;
  // The filter sees the code already cut to one byte, matching the range of keys_.
  if (filter_ != nullptr && !filter_->onKey(down, virtualKey & 0xFF)) return;
  input_.push_back(Message{down ? msg::kKeyDown : msg::kKeyUp, virtualKey & 0xFF, 0});
}

void WindowSystem::postMenuCommand(uint32_t commandId) {
  if (!exists_) return;
  if (filter_ != nullptr && !filter_->onMenuCommand(commandId & 0xFFFF)) return;
  input_.push_back(Message{msg::kCommand, commandId & 0xFFFF, 0});
}

bool WindowSystem::keyDown(uint32_t virtualKey) const {
  return keys_[virtualKey & 0xFF];
}

bool WindowSystem::translateAccelerator(const Message& message) {
  // Ctrl counts only once its key-down has been taken from the queue before this one.
  if (!exists_ || message.id != msg::kKeyDown) return false;
  uint32_t command = 0;
  switch (message.wParam) {
    case vk::kEscape:
      command = cmd::kEscape;
      break;
    case vk::kF5:
      command = cmd::kSound;
      break;
    case vk::kLetterT:
      if (keyDown(vk::kCtrl)) command = cmd::kCtrlT;
      break;
    default:
      break;
  }
  if (command == 0) return false;
  // Accelerators arrive as commands (high word 1).
  sendMessage(msg::kCommand, (1u << 16) | command, 0);
  return true;
}

void WindowSystem::dispatchMessage(const Message& message) {
  if (!exists_ || procedure_ == nullptr) return;
  procedure_->handle(message.id, message.wParam, message.lParam);
}

int64_t WindowSystem::sendMessage(uint32_t id, uint64_t wParam, int64_t lParam) {
  if (!exists_ || procedure_ == nullptr) return 0;
  return procedure_->handle(id, wParam, lParam);
}

int64_t WindowSystem::defWindowProc(uint32_t id, uint64_t /*wParam*/, int64_t /*lParam*/) {
  // Close destroys the window, and the procedure then gets kDestroy; every other message returns
  // 0.
  if (id == msg::kClose) destroyWindow();
  return 0;
}

uint32_t WindowSystem::checkMenuItem(uint32_t commandId, uint32_t flags) {
  // Other commands get all bits set; Sound returns its previous mark and takes the checked bit
  // from flags.
  if (commandId != cmd::kSound) return 0xFFFFFFFFu;
  const uint32_t previous = soundChecked_ ? kMenuChecked : kMenuUnchecked;
  soundChecked_ = (flags & kMenuChecked) != 0;
  return previous;
}

bool WindowSystem::menuItemChecked(uint32_t commandId) const {
  return commandId == cmd::kSound && soundChecked_;
}

}  // namespace vel
