// Shows the finished 640 x 480 picture in the window, scaled by whole
// factors on black, and paces the game to 60 frames per second. Through
// SDL's renderer where drawing is accelerated; into the window's own surface
// by hand where the only OpenGL is a software rasteriser.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_platform_parts.h"

namespace vel {
namespace {

// Whether the renderer draws through OpenGL on a software rasteriser (Mesa's
// llvmpipe in a virtual machine, on a machine without a driver, or under
// Xvfb). Its scaling then costs most of a core where the window's own
// surface, filled by hand, costs a fraction.
bool onSoftwareOpenGl(SDL_Renderer* renderer) {
#if defined(_WIN32)
  (void)renderer;
  return false;
#else
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  // The renderer's context is the current one once it is made.
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
#endif
}

}  // namespace

FrameTimes::FrameTimes() {
  if (const char* path = std::getenv("VEL_FRAME_TIMES")) path_ = path;
  if (!path_.empty()) times_.reserve(size_t{60} * 60 * 10);
}

FrameTimes::~FrameTimes() {
  if (path_.empty() || times_.empty()) return;
  std::FILE* out = std::fopen(path_.c_str(), "w");
  if (out == nullptr) return;
  for (const auto& t : times_) {
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(t - times_.front()).count();
    std::fprintf(out, "%lld\n", static_cast<long long>(us));
  }
  std::fclose(out);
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
  // Vsync only where the display refreshes at the game's own rate: anywhere
  // else it would tie the game to the monitor.
  const bool wantVsync = displayRunsAt60Hz();
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, wantVsync ? "1" : "0");
  const Uint32 vsyncFlag = wantVsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  renderer_ = SDL_CreateRenderer(screen_.window, -1, SDL_RENDERER_ACCELERATED | vsyncFlag);
  if (renderer_ != nullptr && onSoftwareOpenGl(renderer_)) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    // The OpenGL renderer made the X window anew, losing its size hints.
    SDL_SetWindowMinimumSize(screen_.window, kScreenWidth, kScreenHeight);
    if (useWindowSurface()) return true;
  }
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(screen_.window, -1, SDL_RENDERER_SOFTWARE | vsyncFlag);
  }
  if (renderer_ == nullptr) return false;
  // An OpenGL renderer makes the X window anew, which loses the minimum
  // size the window set: without it a window manager lets the window shrink
  // below the picture.
  SDL_SetWindowMinimumSize(screen_.window, kScreenWidth, kScreenHeight);
  SDL_RendererInfo info;
  const bool known = SDL_GetRendererInfo(renderer_, &info) == 0;
  software_ = !known || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  pacer_.setVsync(wantVsync && known && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0);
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

bool SdlPresenter::displayRunsAt60Hz() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(screen_.window);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
  // 59.94 Hz is reported as 59 or 60.
  return mode.refresh_rate == 59 || mode.refresh_rate == 60;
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
  windowSurface_ = false;
  opened_ = false;
}

bool SdlPresenter::useWindowSurface() {
  // SDL would otherwise back the window's surface with an OpenGL texture,
  // the very cost this path avoids. (SDL reads this once, at the first
  // surface it makes.)
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_GetWindowSurface(screen_.window) == nullptr) return false;
  windowSurface_ = true;
  pacer_.setVsync(false);
  return true;
}

Result SdlPresenter::drawIntoWindowSurface(const uint16_t* pixels) {
  SDL_Surface* surface = SDL_GetWindowSurface(screen_.window);
  if (surface == nullptr) return kFail;
  const PictureArea area = pictureArea(surface->w, surface->h);
  const SDL_Rect where{area.x, area.y, area.width, area.height};
  // Black around the picture: only the bars, not the whole surface.
  const SDL_Rect bars[] = {
      {0, 0, surface->w, area.y},
      {0, area.y + area.height, surface->w, surface->h - area.y - area.height},
      {0, area.y, area.x, area.height},
      {area.x + area.width, area.y, surface->w - area.x - area.width, area.height},
  };
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  const int factor = area.width / kScreenWidth;
  if (surface->format->BytesPerPixel != 4 || factor < 1 || SDL_MUSTLOCK(surface)) {
    // A surface of another depth, or a picture shrunk below its own size:
    // SDL converts and scales (rare, so its speed does not matter).
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint16_t*>(pixels), kScreenWidth, kScreenHeight, 16,
        kScreenWidth * static_cast<int>(sizeof(uint16_t)), SDL_PIXELFORMAT_RGB565);
    if (picture == nullptr) return kFail;
    SDL_Rect target = where;
    const int blitted = SDL_BlitScaled(picture, nullptr, surface, &target);
    SDL_FreeSurface(picture);
    return blitted == 0 ? kOk : kFail;
  }
  if (colourFormat_ != surface->format->format || colours_.empty()) {
    colours_.resize(65536);
    for (uint32_t v = 0; v < 65536; ++v) {
      const uint32_t r = v >> 11;
      const uint32_t g = (v >> 5) & 63;
      const uint32_t b = v & 31;
      colours_[v] = SDL_MapRGB(surface->format, static_cast<Uint8>((r << 3) | (r >> 2)),
                               static_cast<Uint8>((g << 2) | (g >> 4)),
                               static_cast<Uint8>((b << 3) | (b >> 2)));
    }
    colourFormat_ = surface->format->format;
  }
  // Each picture row once, converted and widened by the factor, then copied
  // down for the rows below it.
  const uint32_t* colours = colours_.data();
  const size_t rowBytes = static_cast<size_t>(area.width) * sizeof(uint32_t);
  auto* out = static_cast<uint8_t*>(surface->pixels) +
              static_cast<size_t>(area.y) * surface->pitch +
              static_cast<size_t>(area.x) * sizeof(uint32_t);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint16_t* from = pixels + static_cast<size_t>(y) * kScreenWidth;
    auto* first = reinterpret_cast<uint32_t*>(out);
    uint32_t* to = first;
    if (factor == 1) {
      for (int x = 0; x < kScreenWidth; ++x) to[x] = colours[from[x]];
    } else if (factor == 2) {
      for (int x = 0; x < kScreenWidth; ++x, to += 2) to[0] = to[1] = colours[from[x]];
    } else {
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint32_t c = colours[from[x]];
        for (int i = 0; i < factor; ++i) *to++ = c;
      }
    }
    out += surface->pitch;
    for (int i = 1; i < factor; ++i, out += surface->pitch) std::memcpy(out, first, rowBytes);
  }
  return kOk;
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
  if (windowSurface_) return drawIntoWindowSurface(pixels);
  // A renderer lost on the way is built again at the next frame.
  if (renderer_ == nullptr && !createRenderer()) return kNoDisplay;
  if (windowSurface_) return drawIntoWindowSurface(pixels);

  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight) != 0) return kFail;
  const PictureArea area = pictureArea(outputWidth, outputHeight);
  if (software_) {
    // SDL's software renderer scales far too slowly; a whole factor by hand
    // into a texture of the final size leaves it a plain copy. (A picture
    // shrunk below its own size is the renderer's to scale.)
    const int factor = std::max(1, area.width / kScreenWidth);
    if ((texture_ == nullptr || factor != textureFactor_) && !createTexture(factor)) return kFail;
    if (!scaleIntoTexture(pixels)) return kFail;
  } else {
    if (texture_ == nullptr && !createTexture(1)) return kFail;
    if (SDL_UpdateTexture(texture_, nullptr, pixels, kScreenWidth * sizeof(uint16_t)) != 0) {
      return kFail;
    }
  }
  const SDL_Rect where{area.x, area.y, area.width, area.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (SDL_RenderCopy(renderer_, texture_, nullptr, &where) != 0) return kFail;
  return kOk;
}

bool SdlPresenter::windowSettled() {
  if (screen_.unsettledFrames <= 0) return true;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(screen_.window, &width, &height);
  int realWidth = 0;
  int realHeight = 0;
  // Where the system cannot be asked, its report of a new size is the sign.
  const bool settled = systemWindowSize(screen_.window, realWidth, realHeight)
                           ? realWidth == width && realHeight == height
                           : screen_.resizedSinceSet;
  if (settled) {
    screen_.unsettledFrames = 0;
    return true;
  }
  --screen_.unsettledFrames;
  return false;
}

Result SdlPresenter::present(const uint16_t* pixels) {
  if (pixels == nullptr) return kInvalidArg;
  // Until the window has the size SDL believes in, a picture placed for that
  // size would show in a corner or cut off. Meanwhile the window's surface
  // keeps the last picture, and a renderer shows black: its presents must
  // still come every frame, as with vsync they set the pace.
  const bool hold = opened_ && screen_.window != nullptr && !screen_.renderReset &&
                    (windowSurface_ || renderer_ != nullptr) && !windowSettled();
  Result drawn = kOk;
  if (!hold) {
    drawn = draw(pixels);
  } else if (!windowSurface_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    drawn = SDL_RenderClear(renderer_) == 0 ? kOk : kFail;
  }
  // The pace holds even for a frame that could not be shown: the paint
  // messages keep coming, and the game must not race.
  if (opened_) pacer_.waitForNextFrame();
  if (drawn == kOk && !(hold && windowSurface_)) {
    if (windowSurface_) {
      SDL_UpdateWindowSurface(screen_.window);
    } else {
      SDL_RenderPresent(renderer_);
    }
    times_.presented();
  }
  if (opened_ && !pacer_.framePresented() && renderer_ != nullptr) {
    // The presents did not wait for the refresh: the deadlines take over.
    SDL_RenderSetVSync(renderer_, 0);
  }
  return drawn;
}

Result SdlPresenter::testCooperativeLevel() {
  if (screen_.window == nullptr) return kNoDisplay;
  if (screen_.minimised || screen_.hidden || screen_.unfocused) return kExclusiveModeAlreadySet;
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
