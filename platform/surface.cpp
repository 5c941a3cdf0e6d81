// Off-screen pictures in RGB565: locking, the colour key and its runs.
#include "platform/surface.h"

namespace vel {

uint16_t* Surface::lock() {
  locked_ = true;
  return pixels_.data();
}

void Surface::unlock() {
  locked_ = false;
  findRuns();
}

Result Surface::setColorKey(uint16_t key) {
  keyed_ = true;
  key_ = key;
  // While locked the pixels may be half-written, so the runs are found at unlock instead.
  if (!locked_) findRuns();
  return kOk;
}

// Rebuilds both run tables from scratch. An unkeyed surface gets none, so runs() returns empty for
// every row.
void Surface::findRuns() {
  runs_.clear();
  rowRuns_.clear();
  keyPixels_ = false;
  if (!keyed_) return;
  // One entry per row plus a final one that closes the last row's range.
  rowRuns_.reserve(static_cast<size_t>(height_) + 1);
  for (int32_t y = 0; y < height_; ++y) {
    rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
    const uint16_t* pixels = row(y);
    int32_t x = 0;
    while (x < width_) {
      while (x < width_ && pixels[x] == key_) ++x;
      if (x == width_) break;
      const int32_t begin = x;
      while (x < width_ && pixels[x] != key_) ++x;
      runs_.push_back(Run{begin, x});
    }
    const size_t found = runs_.size() - rowRuns_.back();
    // True unless every row is exactly one run [0, width). With width 4 and a row of key,a,b,c,
    // the run is {1,4}, so begin is not 0. An all-key row gives found 0, which short-circuits
    // before runs_.back().
    keyPixels_ = keyPixels_ || found != 1 || runs_.back().begin != 0 || runs_.back().end != width_;
  }
  rowRuns_.push_back(static_cast<uint32_t>(runs_.size()));
}

}  // namespace vel
