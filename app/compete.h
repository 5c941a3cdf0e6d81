// A table game on the desktop: the session records its first game, and once
// the name is typed (or the game has ended without a prompt) sends the demo
// to the table on a thread of its own, while the last picture stays on
// screen with what is happening written over it: "wird geprueft", then the
// verdict until a key.
#pragma once
#include <atomic>
#include <bitset>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/table_client.h"
#include "platform/window_system.h"
#include "program/program.h"
#include "replay/demo.h"

namespace vel {

class CompeteSession : public WindowBackend, public FrameObserver, public InputFilter {
 public:
  CompeteSession(WindowBackend& windows, DemoRecorder& recorder)
      : windows_(windows), recorder_(recorder) {}
  ~CompeteSession() override;
  CompeteSession(const CompeteSession&) = delete;
  CompeteSession& operator=(const CompeteSession&) = delete;

  // The table to send to (empty: the demo is only kept) and where the demo
  // is kept, for the verdict's words.
  std::string table;
  std::filesystem::path demoFile;
  // Told once when the verdict is known (not for a session without a table).
  std::function<void(const TableOutcome&)> onVerdict;

  Platform wrap(Presenter& presenter, ImageDecoder& images, SoundDevice& sound) {
    return {*this, presenter, images, sound};
  }
  // Watches the program's frames and keys from now on, the recorder's
  // included (it sees everything it would have seen on its own).
  void attach(Program& program);

  // Whether the first game ended and its demo was sent (or kept), and the
  // verdict, once there is one.
  bool gameEnded() const { return ended_; }
  bool answered() const { return answered_.load(); }
  const TableOutcome& outcome() const { return outcome_; }

  // The band the words are written on, and how many lines it holds.
  static constexpr int32_t kBandTop = 176;
  static constexpr int32_t kBandRows = 4;  // of 32 pixels
  static constexpr size_t kLineLetters = 38;

  // WindowBackend
  bool createWindow(const char* title, int width, int height) override {
    return windows_.createWindow(title, width, height);
  }
  void destroyWindow() override { windows_.destroyWindow(); }
  void showWindow(bool shown) override { windows_.showWindow(shown); }
  void moveWindow(int x, int y, int width, int height) override {
    windows_.moveWindow(x, y, width, height);
  }
  bool minimised() const override { return windows_.minimised(); }
  void pumpInput(WindowSystem& queue) override;
  void messageBox(const char* text, const char* caption, uint32_t flags) override {
    windows_.messageBox(text, caption, flags);
  }
  void sleep(uint32_t milliseconds) override { windows_.sleep(milliseconds); }
  int systemMetric(int index) const override { return windows_.systemMetric(index); }

  // FrameObserver, InputFilter
  void afterFrame() override;
  bool onKey(bool down, uint32_t virtualKey) override;
  bool onMenuCommand(uint32_t commandId) override;

 private:
  void showVerdict(WindowSystem& queue);
  void drawWords(const std::string& text);
  void stopSending();

  WindowBackend& windows_;
  DemoRecorder& recorder_;
  Program* program_ = nullptr;
  bool gameStarted_ = false;
  bool onTitleBefore_ = true;
  bool awaitingName_ = false;
  bool named_ = false;
  bool ended_ = false;
  bool closeSent_ = false;
  bool showing_ = false;
  bool dismissed_ = false;
  // Keys down as of the last message, so that a key held as the game ended
  // (its auto-repeat keeps coming) does not close the verdict.
  std::bitset<256> held_;

  std::thread sender_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> answered_{false};
  TableOutcome outcome_;
};

}  // namespace vel
