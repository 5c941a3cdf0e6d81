// The scenery layers of a level: far scenery at 1 pixel per unit of scrollX,
// the floor, the eggs and the ink clouds at 2, the front scenery and the
// anemone at 4. Every layer hands each of its entries to the clipped blit
// every frame and lets the clipping drop the ones off screen.
#include <optional>

#include "render/renderer.h"

namespace vel {
namespace {

using S = Slot;
constexpr std::optional<Slot> kNothing = std::nullopt;

// Far scenery by level and column code; codes 0 and 5 leave the column empty.
constexpr std::optional<Slot> kFarScenery[kLevelCount][kBackdropCodes] = {
    {kNothing, S::Seegras, S::Wasserpest, S::Seegras2, S::Wasserpest2, kNothing},
    {kNothing, S::Seegras, S::Wasserpest, S::Wasserpest2, S::Korallen1, kNothing},
    {kNothing, S::Korallen2, S::Seegras2, S::Wasserpest2, S::Wasserpest, kNothing},
    {kNothing, S::Turm, S::Spitze, S::Seegras2, S::Wasserpest, kNothing},
    {kNothing, S::Korallen1, S::Spitze, S::Wasserpest, S::Seegras2, kNothing},
    {kNothing, S::Turm, S::Korallen2, S::Korallen1, S::Wasserpest2, kNothing},
    {kNothing, S::Turm, S::Spitze, S::Korallen2, S::Korallen1, kNothing},
    {kNothing, S::Turm, S::Spitze, S::Vulkan, S::Korallen2, kNothing},
};

constexpr Slot kGravel[kLevelCount] = {S::Kies, S::Kies2, S::Kies,  S::Kies3,
                                       S::Kies, S::Kies4, S::Kies3, S::Kies2};

// Front scenery by level and slot code; kNestCode, the anemone, is the same
// in every level and handled apart.
constexpr std::optional<Slot> kFrontScenery[kLevelCount][kDecorCodes] = {
    {kNothing, kNothing, S::Vordergras1, S::Seegras256, kNothing, kNothing, kNothing, S::Schwamm1,
     kNothing},
    {kNothing, kNothing, S::Vordergras1, S::Seegras256, kNothing, kNothing, S::Anemone, kNothing,
     S::Schwamm2},
    {kNothing, S::Stein1, kNothing, S::Seegras256, kNothing, kNothing, S::Anemone, S::Schwamm1,
     kNothing},
    {kNothing, kNothing, S::Vordergras1, kNothing, S::Turm256, S::Koralle, kNothing, kNothing,
     S::Schwamm2},
    {kNothing, S::Stein1, kNothing, kNothing, kNothing, S::Koralle, S::Anemone, S::Schwamm1,
     kNothing},
    {kNothing, kNothing, kNothing, kNothing, S::Turm256, S::Koralle, kNothing, kNothing,
     S::Schwamm2},
    {kNothing, S::Stein1, kNothing, kNothing, S::Turm256, S::Koralle, kNothing, kNothing, kNothing},
    {kNothing, S::Stein1, kNothing, kNothing, S::Turm256, kNothing, kNothing, kNothing, kNothing},
};

constexpr bool validLevel(int32_t level) {
  return level >= 0 && level < kLevelCount;
}

constexpr int32_t kColumnWidth = 256;
constexpr int32_t kFarHeight = 480;
constexpr int32_t kFrontSize = 256;
constexpr int32_t kFrontY = 224;
constexpr int32_t kFloorTileWidth = 64;
constexpr int32_t kGravelY = 419;
constexpr int32_t kEggSize = 7;
constexpr int32_t kEggY = 430;
constexpr int32_t kInkSize = 256;
constexpr int32_t kInkY = 222;
// The cloud is centred on the 128-wide squid sprite.
constexpr int32_t kInkOffset = 64;

}  // namespace

void Renderer::drawFarScenery(int32_t level) {
  if (!validLevel(level)) return;
  const WorldState& w = game_.world;
  for (int32_t c = 0; c < kBackdropColumns; ++c) {
    const int32_t code = w.backdropColumns[c];
    if (code < 0 || code >= kBackdropCodes) continue;
    const std::optional<Slot> picture = kFarScenery[level][code];
    if (picture)
      blitClipped(kColumnWidth * c - w.scrollX, 0, *picture, kColumnWidth, kFarHeight, 0, 0);
  }
}

void Renderer::drawFloorAndEggs() {
  const WorldState& w = game_.world;
  if (!validLevel(w.level)) return;
  const Slot gravel = kGravel[w.level];
  // The screen's bottom edge cuts each 64-row request to the gravel's 61 rows.
  for (int32_t t = 0; t < kFloorTiles; ++t) {
    blitClipped(kFloorTileWidth * t - 2 * w.scrollX, kGravelY, gravel, kFloorTileWidth,
                kFloorTileWidth, w.floorTiles[t], 0);
  }
  for (int32_t i = 0; i < kEggCount; ++i) {
    if (w.eggPresent[i] != 0) {
      blitClipped(w.eggX[i] - 2 * w.scrollX, kEggY, Slot::Ei, kEggSize, kEggSize, 0, 0);
    }
  }
}

void Renderer::drawInkClouds() {
  const WorldState& w = game_.world;
  // Both inks use the same cloud; blue goes first.
  if (w.blueInkTimer != 0) {
    blitClippedTopLeft(w.blueSquidX - kInkOffset - 2 * w.scrollX, kInkY, Slot::Tinte, kInkSize,
                       kInkSize);
  }
  if (w.redInkTimer != 0) {
    blitClippedTopLeft(w.redSquidX - kInkOffset - 2 * w.scrollX, kInkY, Slot::Tinte, kInkSize,
                       kInkSize);
  }
}

void Renderer::drawNestBack() {
  // The back half goes behind the creatures and the front half over them, so
  // the clown fish is seen inside the anemone.
  const WorldState& w = game_.world;
  for (int32_t s = 0; s < kDecorSlots; ++s) {
    if (w.decorSlots[s] == kNestCode) {
      blitClipped(kColumnWidth * s - 4 * w.scrollX, kFrontY, Slot::NestHi, kFrontSize, kFrontSize,
                  0, 0);
    }
  }
}

void Renderer::drawFrontScenery() {
  const WorldState& w = game_.world;
  if (!validLevel(w.level)) return;
  for (int32_t s = 0; s < kDecorSlots; ++s) {
    const int32_t code = w.decorSlots[s];
    std::optional<Slot> picture = kNothing;
    if (code == kNestCode) {
      picture = Slot::Nest;
    } else if (code >= 0 && code < kDecorCodes) {
      picture = kFrontScenery[w.level][code];
    }
    if (picture) {
      blitClipped(kColumnWidth * s - 4 * w.scrollX, kFrontY, *picture, kFrontSize, kFrontSize, 0,
                  0);
    }
  }
}

}  // namespace vel
