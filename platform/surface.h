// An off-screen picture of exactly the size it was loaded at, in RGB565.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/prefaulted.h"
#include "platform/result.h"

namespace vel {

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;  // exclusive
  int32_t bottom = 0;
};

class Surface {
 public:
  // Columns [begin, end) of one row that are not the key colour.
  struct Run {
    int32_t begin = 0;
    int32_t end = 0;
  };

  Surface(int32_t width, int32_t height)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  const uint16_t* row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

  // The pixels, row after row, to write between lock and unlock. Unlock finds
  // the opaque runs again, so keyed blits can copy them instead of testing
  // every pixel.
  uint16_t* lock();
  void unlock();
  bool locked() const { return locked_; }

  // From now on pixels of this colour are transparent in every blit.
  Result setColorKey(uint16_t key);
  bool colorKeyed() const { return keyed_; }
  // Keyed, with at least one pixel of the key colour: a keyed picture without
  // one draws exactly as an opaque one, and is copied as one. Only current
  // while the surface is not locked, like the runs.
  bool hasKeyPixels() const { return keyPixels_; }
  uint16_t colorKey() const { return key_; }

  // Row y's opaque runs, left to right; empty unless the surface is keyed.
  // Only current while the surface is not locked.
  std::span<const Run> runs(int32_t y) const {
    if (rowRuns_.empty()) return {};
    return {runs_.data() + rowRuns_[static_cast<size_t>(y)],
            runs_.data() + rowRuns_[static_cast<size_t>(y) + 1]};
  }

 private:
  void findRuns();

  int32_t width_;
  int32_t height_;
  PrefaultedVector<uint16_t> pixels_;
  bool keyed_ = false;
  bool locked_ = false;
  uint16_t key_ = 0;
  std::vector<Run> runs_;
  std::vector<uint32_t> rowRuns_;  // row y's runs are [rowRuns_[y], rowRuns_[y + 1])
  bool keyPixels_ = false;
};

constexpr uint16_t toRgb565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The same from a decoded picture's 0x00RRGGBB.
constexpr uint16_t toRgb565(uint32_t rgb) {
  return toRgb565((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace vel
