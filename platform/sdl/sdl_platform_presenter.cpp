// Shows the finished 640 x 480 picture in the window, scaled by whole
// factors on black, and paces the game to 60 frames per second.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_platform_parts.h"

namespace vel {
namespace {

constexpr uint64_t kFramesPerSecond = 60;
// Sleeping is only trusted up to this close to a deadline; the rest is
// waited out by watching the clock.
constexpr uint64_t kSpinMicroseconds = 2000;
// A longer gap (a dragged window, a debugger, a slow disk) starts the rhythm
// afresh instead of racing through the missed frames.
constexpr uint64_t kStallMicroseconds = 250000;

int largestFactor(int outputWidth, int outputHeight) {
  return std::max(1, std::min(outputWidth / kScreenWidth, outputHeight / kScreenHeight));
}

}  // namespace

void FramePacer::waitForNextFrame() {
  const uint64_t now = SDL_GetPerformanceCounter();
  if (!running_) {
    frequency_ = SDL_GetPerformanceFrequency();
    base_ = now;
    frames_ = 0;
    running_ = true;
    return;
  }
  // Deadlines are counted from the base so that rounding never adds up.
  const uint64_t deadline = base_ + (frames_ + 1) * frequency_ / kFramesPerSecond;
  if (now > deadline) {
    if (now - deadline > kStallMicroseconds * frequency_ / 1000000) {
      base_ = now;
      frames_ = 0;
    } else {
      ++frames_;
    }
    return;
  }
  const uint64_t spin = kSpinMicroseconds * frequency_ / 1000000;
  if (deadline - now > spin) {
    SDL_Delay(static_cast<Uint32>((deadline - now - spin) * 1000 / frequency_));
  }
  while (SDL_GetPerformanceCounter() < deadline) {
  }
  ++frames_;
}

Result SdlPresenter::open(int32_t width, int32_t height, int32_t bitsPerPixel) {
  close();
  if (width != kScreenWidth || height != kScreenHeight || bitsPerPixel != 16) return kInvalidArg;
  if (screen_.window == nullptr) return kNoDisplay;
  if (!createRenderer()) {
    std::fprintf(stderr, "Vel: cannot draw in the window: %s\n", SDL_GetError());
    return kFail;
  }
  opened_ = true;
  screen_.renderReset = false;
  wrongModePending_ = false;
  pacer_.restart();
  fullScreenChanged();
  return kOk;
}

bool SdlPresenter::createRenderer() {
  // Nearest neighbour: the picture is scaled by whole factors and must stay
  // crisp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  // The pacer sets the rhythm; vsync would tie the game to the monitor.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  renderer_ = SDL_CreateRenderer(screen_.window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(screen_.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ == nullptr) return false;
  SDL_RendererInfo info;
  software_ =
      SDL_GetRendererInfo(renderer_, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (!createTexture(software_ ? fittingFactor() : 1)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
  }
  return true;
}

bool SdlPresenter::createTexture(int factor) {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth * factor, kScreenHeight * factor);
  textureFactor_ = factor;
  if (texture_ == nullptr) return false;
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

int SdlPresenter::fittingFactor() const {
  int w = 0;
  int h = 0;
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return 1;
  return largestFactor(w, h);
}

void SdlPresenter::destroyRenderer() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

void SdlPresenter::close() {
  destroyRenderer();
  opened_ = false;
}

void SdlPresenter::fullScreenChanged() {
  // No pointer over the picture in full screen; a window keeps it, so it can
  // be moved and closed.
  SDL_ShowCursor(screen_.fullScreen ? SDL_DISABLE : SDL_ENABLE);
}

bool SdlPresenter::recoverFromReset() {
  // A lost device takes the textures with it; a renderer that cannot give a
  // new one is built again.
  if (renderer_ != nullptr && createTexture(textureFactor_)) return true;
  destroyRenderer();
  return createRenderer();
}

bool SdlPresenter::scaleIntoTexture(const uint16_t* pixels) {
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) return false;
  const int factor = textureFactor_;
  auto* out = static_cast<uint8_t*>(target);
  const size_t rowBytes = static_cast<size_t>(kScreenWidth) * factor * sizeof(uint16_t);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint16_t* from = pixels + static_cast<size_t>(y) * kScreenWidth;
    auto* first = reinterpret_cast<uint16_t*>(out);
    if (factor == 1) {
      std::memcpy(first, from, rowBytes);
    } else {
      uint16_t* to = first;
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint16_t c = from[x];
        for (int i = 0; i < factor; ++i) *to++ = c;
      }
    }
    out += pitch;
    for (int i = 1; i < factor; ++i, out += pitch) std::memcpy(out, first, rowBytes);
  }
  SDL_UnlockTexture(texture_);
  return true;
}

Result SdlPresenter::draw(const uint16_t* pixels) {
  if (!opened_ || screen_.window == nullptr) return kNoDisplay;
  if (screen_.renderReset.exchange(false)) {
    // Like a lost flipping surface: rebuild what shows the picture, skip
    // this frame, and let the loop's display test ask for the pictures to
    // be loaded again.
    wrongModePending_ = true;
    recoverFromReset();
    return kSurfaceLost;
  }
  // A renderer lost on the way is built again at the next frame.
  if (renderer_ == nullptr && !createRenderer()) return kNoDisplay;

  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return kFail;
  const int factor = largestFactor(outputWidth, outputHeight);
  if (software_) {
    // SDL's software renderer scales far too slowly; a whole factor by hand
    // into a texture of the final size leaves it a plain copy.
    if ((texture_ == nullptr || factor != textureFactor_) && !createTexture(factor)) return kFail;
    if (!scaleIntoTexture(pixels)) return kFail;
  } else {
    if (texture_ == nullptr && !createTexture(1)) return kFail;
    if (SDL_UpdateTexture(texture_, nullptr, pixels, kScreenWidth * sizeof(uint16_t)) != 0) {
      return kFail;
    }
  }
  const SDL_Rect where{(outputWidth - kScreenWidth * factor) / 2,
                       (outputHeight - kScreenHeight * factor) / 2, kScreenWidth * factor,
                       kScreenHeight * factor};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (SDL_RenderCopy(renderer_, texture_, nullptr, &where) != 0) return kFail;
  return kOk;
}

Result SdlPresenter::present(const uint16_t* pixels) {
  if (pixels == nullptr) return kInvalidArg;
  const Result drawn = draw(pixels);
  // The pace holds even for a frame that could not be shown: the paint
  // messages keep coming, and the game must not race.
  if (opened_) pacer_.waitForNextFrame();
  if (drawn == kOk) SDL_RenderPresent(renderer_);
  return drawn;
}

Result SdlPresenter::testCooperativeLevel() {
  if (screen_.window == nullptr) return kNoDisplay;
  if (screen_.minimised || screen_.hidden) return kExclusiveModeAlreadySet;
  // A reset no frame has met yet is found here as well; the loop then builds
  // the display again, renderer and texture included.
  if (screen_.renderReset.exchange(false)) wrongModePending_ = true;
  if (wrongModePending_) {
    wrongModePending_ = false;
    return kWrongMode;
  }
  return kOk;
}

}  // namespace vel
