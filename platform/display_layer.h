// The screen the game draws on: a 640 x 480 RGB565 back buffer, pictures of
// exactly their requested size, unclipped colour-keyed blits, and a present
// that shows the finished frame.
#pragma once
#include <memory>
#include <vector>

#include "platform/display_backend.h"
#include "platform/surface.h"

namespace vel {

class DisplayLayer {
 public:
  DisplayLayer(Presenter& presenter, ImageDecoder& decoder);
  virtual ~DisplayLayer();
  DisplayLayer(const DisplayLayer&) = delete;
  DisplayLayer& operator=(const DisplayLayer&) = delete;

  // Releases whatever the layer holds, then takes the screen.
  Result openFullScreen(int32_t width, int32_t height, int32_t bitsPerPixel);
  // Fills the slot with the picture file scaled to width x height (nearest
  // neighbour). On failure the slot is left empty.
  Result loadSurface(std::unique_ptr<Surface>& slot, const char* path, int32_t width,
                     int32_t height);
  // Copies rect of the surface (all of it without a rect) to (x, y). No
  // clipping: a destination not wholly on the screen draws nothing.
  Result blit(int32_t x, int32_t y, const Surface* surface, const Rect* rect);
  Result present();
  Result testCooperativeLevel();
  void updateWindowRect();
  void releaseAll();

 private:
  Presenter& presenter_;
  ImageDecoder& decoder_;
  bool open_ = false;
  PrefaultedVector<uint16_t> back_;
  // The last decoded picture, its memory kept for the next load.
  Image decoded_;
};

}  // namespace vel
