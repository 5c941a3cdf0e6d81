// What a backend provides to the display layer: a way to show a finished
// 640 x 480 RGB565 picture, and a decoder for the picture files.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/result.h"

namespace vel {

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Takes the screen for the window; 0 or a failure code.
  virtual Result open(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
  // Shows the picture at the next refresh of a 60 Hz display.
  virtual Result present(const uint16_t* pixels) = 0;
  // kOk, kExclusiveModeAlreadySet while the game may not draw (minimised),
  // or kWrongMode once after the device lost what it held.
  virtual Result testCooperativeLevel() = 0;
  virtual void close() = 0;
};

// A decoded picture file: 0x00RRGGBB pixels, row by row from the top.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // kOk, or kFail for a file that is missing or cannot be read as a picture.
  virtual Result decode(const char* path, Image& out) = 0;
};

}  // namespace vel
