// An off-screen picture of exactly the size it was loaded at, in RGB565.
#pragma once
#include <cstdint>
#include <vector>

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
  Surface(int32_t width, int32_t height)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint16_t* row(int32_t y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint16_t* row(int32_t y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

  // From now on pixels of this colour are transparent in every blit.
  Result setColorKey(uint16_t key) {
    keyed_ = true;
    key_ = key;
    return kOk;
  }
  bool colorKeyed() const { return keyed_; }
  uint16_t colorKey() const { return key_; }

 private:
  int32_t width_;
  int32_t height_;
  std::vector<uint16_t> pixels_;
  bool keyed_ = false;
  uint16_t key_ = 0;
};

constexpr uint16_t toRgb565(uint32_t r, uint32_t g, uint32_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

}  // namespace vel
