// The table game's session on the desktop.
#include "app/compete.h"

#include <utility>

#include "platform/keys.h"
#include "platform/utf8_path.h"

namespace vel {
namespace {

constexpr uint32_t kTickMs = 50;
// Keys pressed within this many ticks of the verdict appearing do not close it.
constexpr int kUnheededTicks = 20;
constexpr int32_t kTile = 32;
constexpr int32_t kLetter = 16;

}  // namespace

CompeteSession::~CompeteSession() {
  stopSending();
}

void CompeteSession::stopSending() {
  stop_ = true;
  if (sender_.joinable()) sender_.join();
}

void CompeteSession::attach(Program& program) {
  program_ = &program;
  recorder_.attach(program);
  program.setFrameObserver(this);
  program.windows.setInputFilter(this);
  program.onNameEntered = [this](const WorldState&) {
    if (awaitingName_) named_ = true;
  };
}

void CompeteSession::afterFrame() {
  if (ended_) return;
  recorder_.afterFrame();
  const WorldState& w = program_->game.world;
  const bool onTitle = w.onTitleScreen != 0;
  if (!onTitle && onTitleBefore_) gameStarted_ = true;
  if (gameStarted_ && onTitle && !onTitleBefore_) {
    // The first game is over: with the name prompt up, it ends once a name
    // is typed; without one (too few points) it ends here, and the table
    // gives the reason.
    awaitingName_ = w.enteringName != 0;
    if (!awaitingName_) named_ = true;
  }
  onTitleBefore_ = onTitle;
  if (!named_) return;
  // Only the first game counts: the demo ends with the frame the name went
  // into the table in, and the session with its verdict.
  ended_ = true;
  recorder_.finish();
  program_->setFrameObserver(this);
  program_->windows.setInputFilter(this);
}

void CompeteSession::pumpInput(WindowSystem& queue) {
  windows_.pumpInput(queue);
  if (!ended_ || closeSent_ || !queue.windowShown()) return;
  closeSent_ = true;
  showVerdict(queue);
  if (!queue.closeRequested()) queue.postMessage(msg::kClose, 0, 0);
}

void CompeteSession::showVerdict(WindowSystem& queue) {
  const std::string kept = utf8Text(demoFile);
  if (!table.empty()) {
    sender_ = std::thread([this, demo = recorder_.text] {
      outcome_ = submitToTable(table, demo, &stop_);
      answered_.store(true);
    });
  }
  showing_ = true;
  bool told = false;
  // Drawn again when its words change; shown every tick, so that a window
  // uncovered or resized meanwhile shows it too.
  std::string shown;
  int ticksShown = 0;
  while (!queue.closeRequested()) {
    std::string words;
    if (table.empty()) {
      words = "Keine Bestenliste eingestellt: gespeichert unter " + kept;
    } else if (!answered_.load()) {
      words = "Wird gepr\u00fcft\u2026";
    } else {
      words = verdictText(outcome_, kept);
      if (!told) {
        told = true;
        if (onVerdict) onVerdict(outcome_);
      }
    }
    if (words != shown) {
      drawWords(words);
      shown = words;
      ticksShown = 0;
    }
    // A key closes the verdict, once it has been up for a moment: a key
    // still being typed as it came (the name, say) leaves it. While the
    // table is still asked it waits.
    const bool settled = table.empty() || answered_.load();
    if (dismissed_ && settled && ticksShown >= kUnheededTicks) break;
    dismissed_ = false;
    ++ticksShown;
    program_->gameDisplay.present();
    windows_.sleep(kTickMs);
    windows_.pumpInput(queue);
  }
  showing_ = false;
  stopSending();
}

void CompeteSession::drawWords(const std::string& text) {
  // A band of the deepest water tile across the middle of the last picture,
  // and the words on it in the game's letters, each line centred.
  constexpr Rect kDeepWater{224, 0, 256, 32};
  for (int32_t row = 0; row < kBandRows; ++row) {
    for (int32_t x = 0; x < kScreenWidth; x += kTile) {
      program_->gameDisplay.blitSlot(Slot::Cls, x, kBandTop + row * kTile, &kDeepWater);
    }
  }
  std::vector<std::string> lines = gameLines(text, kLineLetters);
  constexpr size_t kMaxLines = kBandRows * kTile / kLetter - 1;
  if (lines.size() > kMaxLines) lines.resize(kMaxLines);
  const auto count = static_cast<int32_t>(lines.size());
  int32_t y = kBandTop + (kBandRows * kTile - count * kLetter) / 2;
  for (const std::string& line : lines) {
    const auto width = static_cast<int32_t>(line.size()) * kLetter;
    program_->renderer.drawText((kScreenWidth - width) / 2, y, line.c_str());
    y += kLetter;
  }
}

bool CompeteSession::onKey(bool down, uint32_t virtualKey) {
  const bool fresh = down && (virtualKey >= held_.size() || !held_.test(virtualKey));
  if (virtualKey < held_.size()) held_.set(virtualKey, down);
  if (showing_) {
    if (fresh) dismissed_ = true;
    return false;
  }
  if (ended_) return false;
  return recorder_.onKey(down, virtualKey);
}

bool CompeteSession::onMenuCommand(uint32_t commandId) {
  if (ended_) return false;
  return recorder_.onMenuCommand(commandId);
}

}  // namespace vel
