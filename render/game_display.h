// The game's display: the display layer plus its 41 picture slots, each
// named after the stem of its picture file.
#pragma once
#include <array>
#include <memory>

#include "platform/display_layer.h"

namespace vel {

// Slots in their declared order.
enum class Slot : int {
  Zeichensatz,
  Wasserpest2,
  Turm,
  Spitze,
  Vulkan,
  Koralle,
  Anemone,
  Schwamm1,
  Schwamm2,
  Nest,
  NestHi,
  Ei,
  BraunFisch,
  GelbFisch,
  Kies2,
  Kies3,
  Kies4,
  Fischi,
  LilaFisch,
  Kies,
  Seegras,
  Cls,
  Wasserpest,
  Seegras2,
  Stein1,
  Vordergras1,
  Korallen1,
  Korallen2,
  Seegras256,
  Turm256,
  Tintenfisch,
  Tinte,
  Krebs,
  Hai,
  Krake,
  Gruenfisch,
  Schildkroete,
  Sardelle,
  Tintenfisch2,
  Rotfisch,
  Titelbild,
};
constexpr int kSlotCount = 41;
static_assert(static_cast<int>(Slot::Titelbild) + 1 == kSlotCount, "one slot entry per Slot");

struct SlotInfo {
  const char* name;  // the slot's name, as traces show it
  const char* file;
  int32_t width;
  int32_t height;
  int loadStep;  // 1 to 41
  bool transparentBlack;
};

const SlotInfo& slotInfo(Slot slot);
// The slot loaded at the given step (1 to 41).
Slot slotAtLoadStep(int step);

// Sees every blit the game asks for, drawn or not.
class BlitObserver {
 public:
  virtual ~BlitObserver() = default;
  virtual void onBlit(Slot slot, const Rect& source, int32_t x, int32_t y) = 0;
};

class GameDisplay : public DisplayLayer {
 public:
  GameDisplay(Presenter& presenter, ImageDecoder& decoder) : DisplayLayer(presenter, decoder) {}
  ~GameDisplay() override;

  // Takes the screen and loads all pictures in their load order; the first
  // failure ends it with that code.
  Result createDisplayAndSurfaces();
  void releaseSurfaces();

  const Surface* surface(Slot slot) const { return slots_[static_cast<int>(slot)].get(); }
  // The display layer's blit on a slot's picture, seen by the observer.
  Result blitSlot(Slot slot, int32_t x, int32_t y, const Rect* rect);
  void setBlitObserver(BlitObserver* observer) { observer_ = observer; }

  // Test hook: how many pictures the last createDisplayAndSurfaces loaded.
  int loadedCount() const;

 private:
  std::array<std::unique_ptr<Surface>, kSlotCount> slots_;
  BlitObserver* observer_ = nullptr;
};

}  // namespace vel
