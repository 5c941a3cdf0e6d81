// The display layer: the back buffer, pictures, colour-keyed blits and the
// present.
#include "platform/display_layer.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace vel {
namespace {

// Long copies go to the C library's memcpy through a call the compiler cannot
// see into: knowing the row width, it would otherwise inline a string
// instruction that is several times slower on the screen's rows.
[[gnu::noinline]] void copyLong(uint16_t* to, const uint16_t* from, size_t count) {
  std::memcpy(to, from, count * sizeof(uint16_t));
}

// Short copies (most sprite runs) are cheaper done in place in a few fixed
// moves, the last one overlapping the one before where the length is not a
// whole number of moves.
inline void copyPixels(uint16_t* to, const uint16_t* from, size_t count) {
  if (count > 64) {
    copyLong(to, from, count);
  } else if (count >= 16) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16) std::memcpy(to + i, from + i, 32);
    if (i < count) std::memcpy(to + count - 16, from + count - 16, 32);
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

// Rows a whole number of 16-pixel blocks wide, fully unrolled.
template <size_t kBlocks>
void copyBlockRows(uint16_t* to, const uint16_t* from, int32_t h, int32_t pitch) {
  for (int32_t row = 0; row < h; ++row, to += kScreenWidth, from += pitch) {
    for (size_t i = 0; i < kBlocks; ++i) std::memcpy(to + 16 * i, from + 16 * i, 32);
  }
}

// An opaque rectangle, w x h pixels, from a picture pitch pixels wide. The
// background's 32-pixel tiles are a third of what a level frame draws: their
// width is settled once per blit instead of once per row.
void copyRows(uint16_t* to, const uint16_t* from, int32_t w, int32_t h, int32_t pitch) {
  switch (w) {
    case 16:
      return copyBlockRows<1>(to, from, h, pitch);
    case 32:
      return copyBlockRows<2>(to, from, h, pitch);
    case 48:
      return copyBlockRows<3>(to, from, h, pitch);
    case 64:
      return copyBlockRows<4>(to, from, h, pitch);
    default:
      for (int32_t row = 0; row < h; ++row, to += kScreenWidth, from += pitch) {
        copyPixels(to, from, static_cast<size_t>(w));
      }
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
  Image& image = decoded_;
  if (failed(decoder_.decode(path, image)) || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return kFail;
  }
  auto surface = std::make_unique<Surface>(width, height);
  uint16_t* dst = surface->lock();
  if (image.width == width && image.height == height) {
    // The game's own pictures come at their slot's size: nothing to sample.
    for (size_t i = 0; i < image.pixels.size(); ++i) dst[i] = toRgb565(image.pixels[i]);
  } else {
    // Every row samples the same columns: work them out once.
    std::vector<int32_t> columns(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
      columns[static_cast<size_t>(x)] =
          static_cast<int32_t>(static_cast<int64_t>(x) * image.width / width);
    }
    for (int32_t y = 0; y < height; ++y, dst += width) {
      const int64_t sy = static_cast<int64_t>(y) * image.height / height;
      const uint32_t* src = image.pixels.data() + sy * image.width;
      for (int32_t x = 0; x < width; ++x) dst[x] = toRgb565(src[columns[static_cast<size_t>(x)]]);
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
  if (surface->colorKeyed() && surface->locked()) {
    // The runs may be out of date while the pixels are being written: test
    // every pixel. Written as a select so the compiler can do many at once.
    const uint16_t key = surface->colorKey();
    for (int32_t row = 0; row < h; ++row, to += kScreenWidth) {
      const uint16_t* from = surface->row(src.top + row) + src.left;
      for (int32_t col = 0; col < w; ++col) to[col] = from[col] != key ? from[col] : to[col];
    }
    return kOk;
  }
  if (!surface->hasKeyPixels()) {
    copyRows(to, surface->row(src.top) + src.left, w, h, surface->width());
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
