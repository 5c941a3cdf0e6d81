/*
 * Records play sessions as demo text and plays them back, both by hooking into the program as its
 * frame observer and input filter. DemoRecorder writes a header after frame 0 with the save files
 * and sound switch, one script line per key or menu command stamped with the program's frame
 * count, and on finish an end line with the checksum of the last frame. DemoPlayer sits between
 * the program and the real window and presenter: after each frame it posts the demo's events due
 * by then, takes the world checksum at the end frame, and past the last frame ends, shows its
 * verdict and posts a close.
 */
#include "replay/demo.h"

#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <system_error>

#include "platform/keys.h"
#include "platform/regular_file.h"
#include "platform/replace_file.h"
#include "platform/utf8_path.h"
#include "replay/trace.h"

namespace vel {
namespace {

constexpr size_t kMaxSaveBytes = 4096;
// Switches fast-forward while a demo plays.
constexpr uint32_t kFastForwardKey = vk::kTab;
// While fast-forwarding, one picture in this many is shown (and paced).
constexpr int64_t kFastForwardStride = 8;

}  // namespace

uint64_t worldChecksum(int64_t frame, const Program& program) {
  std::string line;
  appendTraceLine(line, frame, {}, program.game.world, program.soundBank.soundOn,
                  program.game.rng.state(), nullptr);
  // FNV-1a over the line: each byte is xored in, then multiplied by the 64-bit FNV prime; the cast
  // to uint8_t makes bytes above 127 hash alike whether char is signed or not.
  uint64_t hash = UINT64_C(0xcbf29ce484222325);
  for (const char c : line) {
    hash ^= static_cast<uint8_t>(c);
    hash *= UINT64_C(0x100000001b3);
  }
  return hash;
}

std::string checksumText(uint64_t checksum) {
  // Sixteen hex digits and the terminator; %016 pads with zeros, so 255 becomes 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, checksum);
  return text;
}

void readDemoSaves(const std::filesystem::path& folder,
                   std::array<DemoSave, kDemoSaveCount>& saves) {
  for (int i = 0; i < kDemoSaveCount; ++i) {
    std::vector<uint8_t> bytes;
    // Cleared first, so a file that cannot be read leaves the slot absent instead of holding older
    // bytes.
    saves[i] = DemoSave{};
    if (!readRegularFile(folder / kDemoSaveFiles[i], kMaxSaveBytes, bytes)) continue;
    saves[i].present = true;
    saves[i].bytes.assign(bytes.begin(), bytes.end());
  }
}

bool writeDemoSaves(const std::filesystem::path& folder,
                    const std::array<DemoSave, kDemoSaveCount>& saves, std::string& why) {
  for (int i = 0; i < kDemoSaveCount; ++i) {
    const std::filesystem::path path = folder / kDemoSaveFiles[i];
    std::error_code error;
    // The error_code overload does not throw when nothing is there; a save the demo lacks thus
    // ends up with no file.
    std::filesystem::remove(path, error);
    if (!saves[i].present) continue;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(saves[i].bytes.data(), static_cast<std::streamsize>(saves[i].bytes.size()));
    out.close();
    // Tested after close, so a failed flush counts too; the first failure stops the loop, leaving
    // the later files untouched.
    if (!out) {
      why = "cannot write " + utf8Text(path);
      return false;
    }
  }
  return true;
}

std::vector<std::string> demoScratchFiles() {
  std::vector<std::string> names;
  names.reserve(2 * std::size(kDemoSaveFiles));
  for (const char* name : kDemoSaveFiles) {
    names.emplace_back(name);
    names.push_back(utf8Text(asideOf(name)));
  }
  return names;
}

bool readScriptText(const std::string& path, std::string& text, std::string& why) {
  // The name is UTF-8 text; on Windows a plain string would be read in the
  // system's code page.
  const std::filesystem::path file = utf8Path(path);
  if (path == "-") {
    text.clear();
    char chunk[4096];
    // A short last read sets failbit but still reports its gcount, so the || keeps that tail; the
    // loop ends when a read brings nothing.
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
      text.append(chunk, static_cast<size_t>(std::cin.gcount()));
      // Checked per 4096-byte chunk, so up to 4096 bytes beyond the cap are read before refusing;
      // >> 20 gives whole megabytes, rounded down.
      if (text.size() > kMaxScriptBytes) {
        why = "standard input holds more than " + std::to_string(kMaxScriptBytes >> 20) +
              " MB: not a script";
        return false;
      }
    }
    return true;
  }
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (error || !std::filesystem::exists(status)) {
    why = "cannot read the script " + path;
    return false;
  }
  if (!std::filesystem::is_regular_file(status)) {
    why = path + " is not a regular file";
    return false;
  }
  // If the size cannot be taken, this check is skipped and only the cap handed to readRegularFile
  // remains.
  const uintmax_t size = std::filesystem::file_size(file, error);
  if (!error && size > kMaxScriptBytes) {
    why = path + " is larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB: not a script";
    return false;
  }
  std::vector<uint8_t> bytes;
  if (!readRegularFile(file, kMaxScriptBytes, bytes)) {
    why = "cannot read the script " + path;
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// --- Recording ------------------------------------------------------------

bool DemoRecorder::open(const std::filesystem::path& path, std::string& why) {
  failureTold_ = false;
  return file_.create(path, why);
}

void DemoRecorder::fail(const std::string& why) {
  // Only the first failure reaches onFailure; later ones stay quiet until open resets the flag.
  if (failureTold_) return;
  failureTold_ = true;
  if (onFailure) onFailure(why);
}

void DemoRecorder::attach(Program& program) {
  program_ = &program;
  program.setFrameObserver(this);
  program.windows.setInputFilter(this);
}

void DemoRecorder::write(const std::string& line) {
  // The in-memory copy grows even after the file has failed or been closed.
  if (keepText) text += line;
  if (!file_.isOpen() || file_.failed()) return;
  if (!file_.append(line)) {
    fail("cannot write the demo " + utf8Text(file_.target()) + ": " + file_.failure());
  }
}

void DemoRecorder::afterFrame() {
  // A frame's number is framesRun() - 1, so the first afterFrame, with framesRun() at 1, is frame
  // 0 and writes the header.
  const int64_t frame = program_->framesRun() - 1;
  if (frame == 0) {
    // Start-up has read the saves (and completed a save that was stopped half
    // way): these are the bytes the game started from.
    std::array<DemoSave, kDemoSaveCount> saves;
    readDemoSaves(program_->saveFolder, saves);
    std::string header =
        "# A Vel demo: watch it with vel --demo FILE, check it with vel-replay FILE\n";
    header += "demo " + std::to_string(kDemoVersion) + "\n";
    for (int i = 0; i < kDemoSaveCount; ++i) {
      header += std::string("save ") + kDemoSaveFiles[i] + " ";
      // "-" marks a missing save and "." a present but empty one, so the two stay apart on
      // playback.
      if (!saves[i].present) {
        header += "-";
      } else if (saves[i].bytes.empty()) {
        header += ".";
      } else {
        header += encodeBase64(saves[i].bytes);
      }
      header += "\n";
    }
    header += program_->soundBank.soundOn != 0 ? "sound on\n" : "sound off\n";
    write(header);
  }
  // Kept every frame so finish() and demoSoFar() can end on whichever frame ran last.
  lastFrame_ = frame;
  lastChecksum_ = worldChecksum(frame, *program_);
  // Tried each frame until the file is placed or closed; with FromTheFirstGame, title-screen
  // frames pass without placing it.
  if (file_.isOpen() && !file_.placed()) {
    std::string why;
    if (file_.failed()) {
      // Cut short before it took its name: not worth one, and the file that
      // has the name stays.
      file_.close();
    } else if ((keep == Keep::FromTheFirstFrame || program_->game.world.onTitleScreen == 0) &&
               !file_.putInPlace(why)) {
      fail(why);
      file_.close();
    }
  }
}

bool DemoRecorder::onKey(bool down, uint32_t virtualKey) {
  // Nothing is stamped before frame 0's header; framesRun() here is one past the last frame seen,
  // the number DemoPlayer::pumpInput waits for before posting the event.
  if (program_ != nullptr && lastFrame_ >= 0) {
    ScriptEvent e;
    e.frame = program_->framesRun();
    e.kind = down ? ScriptEvent::Kind::KeyDown : ScriptEvent::Kind::KeyUp;
    e.code = virtualKey;
    write(scriptLine(e));
  }
  // The recorder only watches: every key passes on to the game.
  return true;
}

bool DemoRecorder::onMenuCommand(uint32_t commandId) {
  if (program_ != nullptr && lastFrame_ >= 0) {
    ScriptEvent e;
    e.frame = program_->framesRun();
    e.kind = ScriptEvent::Kind::Command;
    e.code = commandId;
    write(scriptLine(e));
  }
  return true;
}

std::string DemoRecorder::demoSoFar() const {
  if (lastFrame_ < 0) return text;
  return text + "end " + std::to_string(lastFrame_) + " " + checksumText(lastChecksum_) + "\n";
}

void DemoRecorder::finish() {
  if (lastFrame_ >= 0) {
    write("end " + std::to_string(lastFrame_) + " " + checksumText(lastChecksum_) + "\n");
  }
  // A demo never put in place goes, and the file that had its name stays.
  file_.close();
  if (program_ != nullptr) {
    // Unhooked, so later frames and input no longer reach the recorder.
    program_->setFrameObserver(nullptr);
    program_->windows.setInputFilter(nullptr);
  }
}

// --- Playing ----------------------------------------------------------------

DemoPlayer::DemoPlayer(const Script& demo, WindowBackend& windows, Presenter& presenter)
    : demo_(demo), windows_(windows), presenter_(presenter) {}

void DemoPlayer::attach(Program& program) {
  program_ = &program;
  program.setFrameObserver(this);
  program.windows.setInputFilter(this);
}

void DemoPlayer::pumpInput(WindowSystem& queue) {
  windows_.pumpInput(queue);
  if (!queue.windowShown()) return;
  const int64_t last =
      demo_.demo.endFrame >= 0 ? demo_.demo.endFrame : lastScriptFrame(demo_.events);
  // A demo ending at frame 500 closes once framesRun_ reaches 501, that is after frame 500 itself
  // has run.
  if (framesRun_ > last || stopAsked_) {
    // Runs once; showVerdict pumps windows_ directly, so its waiting does not come back here.
    if (!closeSent_) {
      closeSent_ = true;
      finish();
      if (verdictTicks > 0) showVerdict(queue);
      // A close the player asked for while the verdict was up is on its way.
      if (!queue.closeRequested()) queue.postMessage(msg::kClose, 0, 0);
    }
    return;
  }
  // At most one delivery per frame: delivered_ holds the framesRun_ last served.
  if (framesRun_ <= delivered_) return;
  delivered_ = framesRun_;
  // While set, onKey and onMenuCommand let everything through, so the posted events reach the
  // game.
  injecting_ = true;
  // Every event due by now is posted, including any whose frame has already passed.
  while (nextEvent_ < demo_.events.size() && demo_.events[nextEvent_].frame <= framesRun_) {
    const ScriptEvent& e = demo_.events[nextEvent_++];
    if (e.kind == ScriptEvent::Kind::Command) {
      queue.postMenuCommand(e.code);
    } else {
      queue.postKey(e.kind == ScriptEvent::Kind::KeyDown, e.code);
    }
  }
  injecting_ = false;
}

void DemoPlayer::finish() {
  // onEnd is called once, whether from pumpInput or from the program ending first.
  if (ended_) return;
  ended_ = true;
  if (onEnd) onEnd();
}

std::string DemoPlayer::verdictText() const {
  // The font has no umlauts of its own: > stands for u-umlaut.
  switch (outcome()) {
    case Outcome::True:
      return "Aufzeichnung genau abgespielt";
    case Outcome::Differs:
      return "Aufzeichnung weicht ab (Bild " + std::to_string(demo_.demo.endFrame) + ")";
    case Outcome::Stopped:
      break;
  }
  if (demo_.demo.endFrame < 0) return "Aufzeichnung ohne Ende: ungepr>ft";
  return "Aufzeichnung abgebrochen (Bild " + std::to_string(framesRun_ - 1) + ")";
}

void DemoPlayer::showVerdict(WindowSystem& queue) {
  // A band of the deepest water tile across the middle of the last picture,
  // and the verdict on it in the game's letters, centred.
  constexpr Rect kDeepWater{224, 0, 256, 32};
  constexpr int32_t kTile = 32;
  constexpr int32_t kScreenWidth = 640;
  constexpr int32_t kLetter = 16;
  for (int32_t x = 0; x < kScreenWidth; x += kTile) {
    program_->gameDisplay.blitSlot(Slot::Cls, x, kVerdictBandTop, &kDeepWater);
  }
  const std::string text = verdictText();
  // At 16 pixels a letter, the 29 letters of the true verdict are 464 wide, so they start at (640
  // - 464) / 2 = 88, and 8 rows into the band.
  const auto width = static_cast<int32_t>(text.size()) * kLetter;
  program_->renderer.drawText((kScreenWidth - width) / 2, kVerdictBandTop + (kTile - kLetter) / 2,
                              text.c_str());
  showingVerdict_ = true;
  // Ends after verdictTicks ticks of kVerdictTickMs, at the first key down, or on a close request.
  for (int tick = 0; tick < verdictTicks && !verdictDismissed_ && !queue.closeRequested(); ++tick) {
    // Shown again every tick, so a window uncovered or resized meanwhile
    // shows it too.
    program_->gameDisplay.present();
    windows_.sleep(kVerdictTickMs);
    windows_.pumpInput(queue);
  }
  showingVerdict_ = false;
}

Result DemoPlayer::present(const uint16_t* pixels) {
  // While the verdict is up, every picture is passed on.
  if (showingVerdict_) return presenter_.present(pixels);
  // Before the first game the title passes at once, up to the picture of the
  // frame the game starts in (its afterFrame has not run yet); fast-forward
  // shows (and waits for) one picture in a few.
  if (!gameStarted_ && (program_ == nullptr || program_->game.world.onTitleScreen != 0)) return kOk;
  // With a stride of 8, only frames where framesRun_ is a multiple of 8 are shown.
  if (fast_ && framesRun_ % kFastForwardStride != 0) return kOk;
  return presenter_.present(pixels);
}

void DemoPlayer::afterFrame() {
  framesRun_ = program_->framesRun();
  const int64_t frame = framesRun_ - 1;
  if (program_->game.world.onTitleScreen == 0) gameStarted_ = true;
  // The checksum is taken only at the end frame; a playback that stops earlier leaves checked_
  // false, which outcome() reports as Stopped.
  if (frame == demo_.demo.endFrame) {
    checked_ = true;
    checksumSeen_ = worldChecksum(frame, *program_);
  }
}

bool DemoPlayer::onKey(bool down, uint32_t virtualKey) {
  if (injecting_) return true;
  if (showingVerdict_) {
    // Any key down dismisses it; no key reaches the game meanwhile.
    if (down) verdictDismissed_ = true;
    return false;
  }
  // Without a verdict, Escape falls through to the last line and passes to the game.
  if (virtualKey == vk::kEscape && verdictTicks > 0) {
    // Ends the playback here, with its verdict.
    if (down) stopAsked_ = true;
    return false;
  }
  if (virtualKey == kFastForwardKey) {
    if (down) fast_ = !fast_;
    return false;
  }
  return virtualKey == vk::kEscape;
}

bool DemoPlayer::onMenuCommand(uint32_t /*commandId*/) {
  // Only injected commands pass; the player's own are dropped.
  return injecting_;
}

DemoPlayer::Outcome DemoPlayer::outcome() const {
  if (!checked_) return Outcome::Stopped;
  return checksumSeen_ == demo_.demo.checksum ? Outcome::True : Outcome::Differs;
}

std::string DemoPlayer::report() const {
  const std::string end = std::to_string(demo_.demo.endFrame);
  switch (outcome()) {
    case Outcome::True:
      return "the demo ran true to its last frame " + end;
    case Outcome::Differs:
      return "the demo did not run true: the world at frame " + end + " differs (checksum " +
             checksumText(checksumSeen_) + ", the demo says " + checksumText(demo_.demo.checksum) +
             ")";
    case Outcome::Stopped:
      break;
  }
  if (demo_.demo.endFrame < 0) {
    return "the demo has no end line (cut short), so it cannot be checked; played to frame " +
           std::to_string(framesRun_ - 1);
  }
  return "the demo stopped at frame " + std::to_string(framesRun_ - 1) + " before its last frame " +
         end + ", unchecked";
}

}  // namespace vel
