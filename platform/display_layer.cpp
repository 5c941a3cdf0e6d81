#include "platform/display_layer.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace vel {
namespace {

// Kept out of line so long copies go to the C library's memcpy: the compiler
// would otherwise use what it knows of the row width to inline a string
// instruction that is several times slower on the screen's rows. Short ones
// (background tiles, most sprite runs) are cheaper done here in a few fixed
// moves, the last one overlapping the one before when the length is odd.
[[gnu::noinline]] void copyPixels(uint16_t* to, const uint16_t* from, size_t count) {
  if (count > 64) {
    std::memcpy(to, from, count * sizeof(uint16_t));
    return;
  }
  if (count >= 16) {
    for (size_t i = 0; i + 16 <= count; i += 16) std::memcpy(to + i, from + i, 32);
    std::memcpy(to + count - 16, from + count - 16, 32);
  } else if (count >= 8) {
    std::memcpy(to, from, 16);
    std::memcpy(to + count - 8, from + count - 8, 16);
  } else if (count >= 4) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 4, from + count - 4, 8);
  } else {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  }
}

}  // namespace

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
  // Every row samples the same columns: work them out once.
  std::vector<int32_t> columns(static_cast<size_t>(width));
  for (int32_t x = 0; x < width; ++x) {
    columns[static_cast<size_t>(x)] =
        static_cast<int32_t>(static_cast<int64_t>(x) * image.width / width);
  }
  uint16_t* dst = surface->lock();
  for (int32_t y = 0; y < height; ++y, dst += width) {
    const int64_t sy = static_cast<int64_t>(y) * image.height / height;
    const uint32_t* src = image.pixels.data() + sy * image.width;
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = src[columns[static_cast<size_t>(x)]];
      dst[x] = toRgb565((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
  }
  surface->unlock();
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
  uint16_t* to = back_.data() + static_cast<size_t>(y) * kScreenWidth + x;
  if (!surface->colorKeyed()) {
    for (int32_t row = 0; row < h; ++row, to += kScreenWidth) {
      copyPixels(to, surface->row(src.top + row) + src.left, static_cast<size_t>(w));
    }
    return kOk;
  }
  if (surface->locked()) {
    // The runs may be out of date while the pixels are being written: test
    // every pixel. Written as a select so the compiler can do many at once.
    const uint16_t key = surface->colorKey();
    for (int32_t row = 0; row < h; ++row, to += kScreenWidth) {
      const uint16_t* from = surface->row(src.top + row) + src.left;
      for (int32_t col = 0; col < w; ++col) to[col] = from[col] != key ? from[col] : to[col];
    }
    return kOk;
  }
  // Copy the opaque runs of each row, cut to the source rectangle.
  for (int32_t row = 0; row < h; ++row, to += kScreenWidth) {
    const std::span<const Surface::Run> runs = surface->runs(src.top + row);
    auto run = runs.begin();
    if (src.left > 0) {
      run = std::partition_point(runs.begin(), runs.end(),
                                 [&](const Surface::Run& r) { return r.end <= src.left; });
    }
    const uint16_t* from = surface->row(src.top + row);
    for (; run != runs.end() && run->begin < src.right; ++run) {
      const int32_t begin = std::max(run->begin, src.left);
      const int32_t end = std::min(run->end, src.right);
      copyPixels(to + (begin - src.left), from + begin, static_cast<size_t>(end - begin));
    }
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
