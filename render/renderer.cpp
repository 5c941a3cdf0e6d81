// Drawing a frame from the world: scenery, sprites, ink, text and screens.
#include "render/renderer.h"

namespace vel {

bool Renderer::blitClipped(int32_t x, int32_t y, Slot slot, int32_t w, int32_t h, int32_t left,
                           int32_t top) {
  // Callers never pass a block wider or taller than the screen, so at most one
  // edge is cut in each direction.
  int32_t skipX = 0;
  int32_t width = w;
  if (x < 0) {
    if (x + w < 0) return false;
    skipX = -x;
    x = 0;
  }
  if (x + width > kScreenWidth) {
    if (x >= kScreenWidth) return false;
    width = kScreenWidth - x;
  }
  int32_t skipY = 0;
  int32_t height = h;
  if (y < 0) {
    if (y + h < 0) return false;
    skipY = -y;
    y = 0;
  }
  if (y + height > kScreenHeight) {
    if (y >= kScreenHeight) return false;
    height = kScreenHeight - y;
  }
  // Kept: a block ending exactly on the left or top edge still goes through,
  // with an empty source rectangle that the display layer draws nothing for.
  const Rect source{left + skipX, top + skipY, left + width, top + height};
  display_.blitSlot(slot, x, y, &source);
  return true;
}

bool Renderer::blitClippedTopLeft(int32_t x, int32_t y, Slot slot, int32_t w, int32_t h) {
  return blitClipped(x, y, slot, w, h, 0, 0);
}

void Renderer::fillBackground(int32_t tile) {
  // Cls is opaque, so the 300 tiles replace the whole previous picture.
  const Rect source{32 * tile, 0, 32 * tile + 32, 32};
  for (int32_t x = 0; x < kScreenWidth; x += 32) {
    for (int32_t y = 0; y < kScreenHeight; y += 32) display_.blitSlot(Slot::Cls, x, y, &source);
  }
}

int32_t Renderer::presentFrame() {
  return display_.present();
}

}  // namespace vel
