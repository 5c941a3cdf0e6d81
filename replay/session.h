// One run of the whole program on the headless platform: the parts it talks
// to, the program itself, and the frames it runs, with each frame's trace
// line when one is wanted. vel-replay, the page's replay, the tests, the bots
// and the benchmarks all run the game through this.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/bmp_decoder.h"
#include "platform/headless/headless_platform.h"
#include "program/program.h"
#include "replay/trace.h"

namespace vel {

class HeadlessSession : public FrameObserver, public BlitObserver {
 public:
  // The program is made at once, over the parts below; nothing is read
  // before run() (or a caller's own start-up).
  HeadlessSession();
  ~HeadlessSession() override;
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  // The keys and commands to deliver, and the frame after which the window
  // is closed. May be called again from onFrame to feed the next frames.
  void setScript(std::vector<ScriptEvent> events, int64_t lastFrame) {
    windows.setScript(std::move(events), lastFrame);
  }
  // Writes every frame's trace line to `file` (with the frame's blits when
  // asked); null writes none.
  void traceTo(std::FILE* file, bool blits);
  // Also shows every presented picture on this display; null shows none.
  void showOn(Presenter* display) { shown_ = display; }

  // Runs the frames without drawing them, for a caller that needs only the
  // world, the random draws and the sounds (a verifier): no picture is
  // loaded, drawn or presented, and no sound file is read. Before run().
  void withoutDrawing();

  // Runs the program to its end; returns its exit code.
  int run();
  // Loads what start-up loads (sounds, the first level, pictures) without a
  // window or a message loop, for a caller that runs the game's frames
  // itself; false when a file is missing.
  bool loadWithoutWindow();

  // Called after every frame with its number, while the frame's sounds are
  // still in sound.started; the next frame is set up after it returns.
  std::function<void(int64_t frame)> onFrame;
  // Keeps each frame's started sounds in frameSounds.
  bool keepSounds = false;

  WorldState& world() { return program->game.world; }

  void afterFrame() override;
  void onBlit(Slot slot, const Rect& source, int32_t x, int32_t y) override;

  HeadlessWindows windows;
  HeadlessPresenter presenter;  // keeps the last presented picture
  HeadlessSound sound;
  int picturesDecoded = 0;
  int64_t framesRun = 0;
  std::vector<std::vector<int>> frameSounds;
  std::unique_ptr<Program> program;

 private:
  class CountingDecoder : public ImageDecoder {
   public:
    explicit CountingDecoder(int& count) : count_(count) {}
    Result decode(const char* path, Image& out) override {
      ++count_;
      return inner_.decode(path, out);
    }

   private:
    BmpImageDecoder inner_;
    int& count_;
  };
  // The kept picture, and the display's when there is one.
  class MirroredPresenter : public Presenter {
   public:
    explicit MirroredPresenter(HeadlessSession& session) : session_(session) {}
    Result open(int32_t width, int32_t height, int32_t bitsPerPixel) override;
    Result present(const uint16_t* pixels) override;
    Result testCooperativeLevel() override { return session_.presenter.testCooperativeLevel(); }
    void close() override;

   private:
    HeadlessSession& session_;
  };

  CountingDecoder images_{picturesDecoded};
  MirroredPresenter mirror_{*this};
  Presenter* shown_ = nullptr;
  Platform platform_{windows, mirror_, images_, sound};
  std::FILE* trace_ = nullptr;
  bool blits_ = false;
  std::vector<TracedBlit> frameBlits_;
  std::string line_;
};

}  // namespace vel
