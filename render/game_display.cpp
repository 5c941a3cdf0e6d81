// The game's display: its picture slots and their loading.
#include "render/game_display.h"

namespace vel {
namespace {

// One entry per Slot, in the enum's order; loadStep numbers 1 to 41 each appear once. Seegras256
// and Turm256 read the same files as Seegras and Turm, at 256 x 256.
constexpr SlotInfo kSlots[kSlotCount] = {
    {"Zeichensatz", "Graphics/Zeichensatz.bmp", 480, 48, 2, true},
    {"Wasserpest2", "Graphics/Wasserpest2.bmp", 256, 480, 23, true},
    {"Turm", "Graphics/Turm.bmp", 256, 480, 24, true},
    {"Spitze", "Graphics/Spitze.bmp", 256, 480, 29, true},
    {"Vulkan", "Graphics/Vulkan.bmp", 256, 480, 28, true},
    {"Koralle", "Graphics/Koralle.bmp", 256, 256, 34, true},
    {"Anemone", "Graphics/Anemone.bmp", 256, 256, 35, true},
    {"Schwamm1", "Graphics/Schwamm1.bmp", 256, 256, 32, true},
    {"Schwamm2", "Graphics/Schwamm2.bmp", 256, 256, 33, true},
    {"Nest", "Graphics/Nest.bmp", 256, 256, 37, true},
    {"NestHi", "Graphics/NestHi.bmp", 256, 256, 38, true},
    {"Ei", "Graphics/Ei.bmp", 7, 7, 41, true},
    {"BraunFisch", "Graphics/BraunFisch.bmp", 512, 64, 8, true},
    {"GelbFisch", "Graphics/GelbFisch.bmp", 512, 64, 9, true},
    {"Kies2", "Graphics/Kies2.bmp", 90, 61, 15, true},
    {"Kies3", "Graphics/Kies3.bmp", 90, 61, 16, true},
    {"Kies4", "Graphics/Kies4.bmp", 90, 61, 17, true},
    {"Fischi", "Graphics/Fischi.bmp", 2112, 64, 6, true},
    {"LilaFisch", "Graphics/LilaFisch.bmp", 512, 64, 7, true},
    {"Kies", "Graphics/Kies.bmp", 90, 61, 14, true},
    {"Seegras", "Graphics/Seegras.bmp", 256, 480, 18, true},
    {"Cls", "Graphics/Cls.bmp", 256, 32, 30, false},
    {"Wasserpest", "Graphics/Wasserpest.bmp", 256, 480, 20, true},
    {"Seegras2", "Graphics/Seegras2.bmp", 256, 480, 19, true},
    {"Stein1", "Graphics/Stein1.bmp", 256, 256, 31, true},
    {"Vordergras1", "Graphics/Vordergras1.bmp", 256, 256, 36, true},
    {"Korallen1", "Graphics/Korallen1.bmp", 256, 480, 26, true},
    {"Korallen2", "Graphics/Korallen2.bmp", 256, 480, 27, true},
    {"Seegras256", "Graphics/Seegras.bmp", 256, 256, 22, true},
    {"Turm256", "Graphics/Turm.bmp", 256, 256, 25, true},
    {"Tintenfisch", "Graphics/Tintenfisch.bmp", 512, 128, 3, true},
    {"Tinte", "Graphics/Tinte.bmp", 256, 256, 21, true},
    {"Krebs", "Graphics/Krebs.bmp", 512, 64, 39, true},
    {"Hai", "Graphics/Hai.bmp", 1024, 64, 40, true},
    {"Krake", "Graphics/Krake.bmp", 512, 128, 5, true},
    {"Gruenfisch", "Graphics/Gruenfisch.bmp", 512, 64, 11, true},
    {"Schildkroete", "Graphics/Schildkroete.bmp", 512, 64, 12, true},
    {"Sardelle", "Graphics/Sardelle.bmp", 512, 64, 13, true},
    {"Tintenfisch2", "Graphics/Tintenfisch2.bmp", 512, 128, 4, true},
    {"Rotfisch", "Graphics/Rotfisch.bmp", 512, 64, 10, true},
    {"Titelbild", "Graphics/Titelbild.bmp", 640, 480, 1, false},
};

// Inverts the table so the load step is the index. For example, Titelbild has step 1, so order[1]
// is Titelbild, and Zeichensatz with step 2 lands in order[2]. The extra element lets steps 1 to
// 41 index directly; element 0 is left value-initialised and is never a real step.
constexpr std::array<Slot, kSlotCount + 1> makeLoadOrder() {
  std::array<Slot, kSlotCount + 1> order{};
  for (int i = 0; i < kSlotCount; ++i) order[kSlots[i].loadStep] = static_cast<Slot>(i);
  return order;
}
// Built at compile time, so the lookup below is a plain array read.
constexpr std::array<Slot, kSlotCount + 1> kLoadOrder = makeLoadOrder();

}  // namespace

const SlotInfo& slotInfo(Slot slot) {
  return kSlots[static_cast<int>(slot)];
}

// Expects a step from 1 to 41.
Slot slotAtLoadStep(int step) {
  return kLoadOrder[step];
}

// The slot pictures are dropped before the layer's own resources are released.
GameDisplay::~GameDisplay() {
  releaseSurfaces();
  releaseAll();
}

// Opens the full screen at 16 bits, then loads the pictures in load order, so Titelbild comes
// first. If a load fails, the pictures already loaded stay in their slots. Program reads
// loadedCount() + 1 as the step whose file failed.
Result GameDisplay::createDisplayAndSurfaces() {
  const Result opened = openFullScreen(kScreenWidth, kScreenHeight, 16);
  if (failed(opened)) return opened;
  for (int step = 1; step <= kSlotCount; ++step) {
    const Slot slot = slotAtLoadStep(step);
    const SlotInfo& info = slotInfo(slot);
    const Result loaded =
        loadSurface(slots_[static_cast<int>(slot)], info.file, info.width, info.height);
    if (failed(loaded)) return loaded;
  }
  // Colour keys are set only after every load has succeeded. Cls and Titelbild stay opaque; all
  // the others treat black as transparent.
  for (int i = 0; i < kSlotCount; ++i) {
    if (kSlots[i].transparentBlack) slots_[i]->setColorKey(0);
  }
  return kOk;
}

// Clears every slot, so loadedCount() drops to 0. Program calls this when the display mode is
// lost, then loads everything again.
void GameDisplay::releaseSurfaces() {
  for (auto& slot : slots_) slot.reset();
}

// With no rectangle, the observer is given the whole picture, sized from the table.
Result GameDisplay::blitSlot(Slot slot, int32_t x, int32_t y, const Rect* rect) {
  const Surface* picture = surface(slot);
  if (observer_ != nullptr) {
    const SlotInfo& info = slotInfo(slot);
    observer_->onBlit(slot, rect != nullptr ? *rect : Rect{0, 0, info.width, info.height}, x, y);
  }
  return blit(x, y, picture, rect);
}

// Counts the slots that currently hold a picture.
int GameDisplay::loadedCount() const {
  int count = 0;
  for (const auto& slot : slots_) count += slot != nullptr ? 1 : 0;
  return count;
}

}  // namespace vel
