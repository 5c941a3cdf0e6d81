#include "platform/display_layer.h"

#include <cstring>

namespace vel {

DisplayLayer::DisplayLayer(Presenter& presenter, ImageDecoder& decoder)
    : presenter_(presenter),
      decoder_(decoder),
      back_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) {}

DisplayLayer::~DisplayLayer() {
  releaseAll();
}

Result DisplayLayer::openFullScreen(int32_t width, int32_t height, int32_t bitsPerPixel) {
  releaseAll();
  if (width != kScreenWidth || height != kScreenHeight || bitsPerPixel != 16) return kFail;
  if (failed(presenter_.open(width, height, bitsPerPixel))) return kFail;
  open_ = true;
  return kOk;
}

Result DisplayLayer::loadSurface(std::unique_ptr<Surface>& slot, const char* path, int32_t width,
                                 int32_t height) {
  slot.reset();
  if (!open_ || path == nullptr || width <= 0 || height <= 0) return kInvalidArg;
  Image image;
  if (failed(decoder_.decode(path, image)) || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return kFail;
  }
  auto surface = std::make_unique<Surface>(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const int64_t sy = static_cast<int64_t>(y) * image.height / height;
    const uint32_t* src = image.pixels.data() + sy * image.width;
    uint16_t* dst = surface->row(y);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = src[static_cast<int64_t>(x) * image.width / width];
      dst[x] = toRgb565((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
  }
  slot = std::move(surface);
  return kOk;
}

Result DisplayLayer::blit(int32_t x, int32_t y, const Surface* surface, const Rect* rect) {
  if (surface == nullptr) return kInvalidArg;
  if (!open_) return kNoDisplay;
  const Rect src = rect != nullptr ? *rect : Rect{0, 0, surface->width(), surface->height()};
  if (src.left < 0 || src.top < 0 || src.right > surface->width() ||
      src.bottom > surface->height() || src.right <= src.left || src.bottom <= src.top) {
    return kInvalidRect;
  }
  const int32_t w = src.right - src.left;
  const int32_t h = src.bottom - src.top;
  if (x < 0 || y < 0 || x + w > kScreenWidth || y + h > kScreenHeight) return kInvalidRect;
  for (int32_t row = 0; row < h; ++row) {
    const uint16_t* from = surface->row(src.top + row) + src.left;
    uint16_t* to = back_.data() + static_cast<size_t>(y + row) * kScreenWidth + x;
    if (!surface->colorKeyed()) {
      std::memcpy(to, from, static_cast<size_t>(w) * sizeof(uint16_t));
      continue;
    }
    // Written as a select rather than a branch so the compiler can copy
    // many pixels at once.
    const uint16_t key = surface->colorKey();
    for (int32_t col = 0; col < w; ++col) to[col] = from[col] != key ? from[col] : to[col];
  }
  return kOk;
}

Result DisplayLayer::present() {
  if (!open_) return kNoDisplay;
  return presenter_.present(back_.data());
}

Result DisplayLayer::testCooperativeLevel() {
  // Without a screen there is nothing to draw on; ask for the display to be
  // built again, as after a mode change.
  if (!open_) return kWrongMode;
  return presenter_.testCooperativeLevel();
}

void DisplayLayer::updateWindowRect() {
  // The display always covers the whole screen; nothing depends on where the
  // owner window sits.
}

void DisplayLayer::releaseAll() {
  if (!open_) return;
  presenter_.close();
  open_ = false;
}

}  // namespace vel
