// The clown fish and the creatures, each cut from a strip of equal frames.
// All animated sprites share one frame number, animCounter divided by
// kFramesPerAnimStep, so they animate in step.
#include "render/renderer.h"

namespace vel {
namespace {

using S = Slot;

constexpr Slot kFishSheets[kLevelCount][kFishKinds] = {
    {S::LilaFisch, S::GelbFisch, S::Gruenfisch},  {S::BraunFisch, S::Gruenfisch, S::Schildkroete},
    {S::LilaFisch, S::Rotfisch, S::BraunFisch},   {S::LilaFisch, S::GelbFisch, S::Schildkroete},
    {S::Rotfisch, S::Schildkroete, S::GelbFisch}, {S::Sardelle, S::Gruenfisch, S::LilaFisch},
    {S::Sardelle, S::BraunFisch, S::Rotfisch},    {S::Sardelle, S::Gruenfisch, S::Rotfisch},
};

constexpr int32_t kSmall = 64;   // fish, the player, the height of sharks and crabs
constexpr int32_t kLarge = 128;  // sharks' and crabs' width, octopuses and squids
constexpr int32_t kCrabY = 400;
constexpr int32_t kSquidY = 350;

// Frame rows of the clown fish sheet, as source x of their first frame.
constexpr int32_t kPlayerLeft = 0;
constexpr int32_t kPlayerRight = 256;
constexpr int32_t kPlayerEggLeft = 512;
constexpr int32_t kPlayerEggRight = 768;
constexpr int32_t kPlayerStunned = 1024;
constexpr int32_t kPlayerHover = 1280;
constexpr int32_t kPlayerInkLeft = 1536;
constexpr int32_t kPlayerInkRight = 1792;
constexpr int32_t kPlayerOnFloor = 2048;
// Below this the stunned player lies on the floor.
constexpr int32_t kLyingY = 405;

// How near the player must be for a squid to turn to it.
constexpr int32_t kSquidReach = 100;

int32_t playerFrameX(const WorldState& w, int32_t anim) {
  const int32_t step = anim * kSmall;
  // The stun timer, not the stunned flag, decides: the flag lags one frame.
  if (w.stunTimer != 0) return w.playerY > kLyingY ? kPlayerOnFloor : kPlayerStunned + step;
  if (w.redInkTimer != 0) return (w.facingRight != 0 ? kPlayerInkRight : kPlayerInkLeft) + step;
  if (w.carryingEgg != 0) return (w.facingRight != 0 ? kPlayerEggRight : kPlayerEggLeft) + step;
  if (w.swimDx == 0) return kPlayerHover + step;
  return (w.facingRight != 0 ? kPlayerRight : kPlayerLeft) + step;
}

// Pose 3 once used; otherwise 1 with the player close by, 2 with it to the
// right. Both tests are strict, so a player exactly 100 to the right keeps
// pose 0, as if it were far to the left.
int32_t squidFrameX(int32_t squidX, bool used, int32_t playerX) {
  if (used) return 3 * kLarge;
  int32_t pose = 0;
  if (playerX > squidX - kSquidReach && playerX < squidX + kSquidReach) pose = 1;
  if (playerX > squidX + kSquidReach) pose = 2;
  return pose * kLarge;
}

}  // namespace

void Renderer::drawPlayer() {
  const WorldState& w = game_.world;
  blitClipped(kPlayerScreenX, w.playerY, Slot::Fischi, kSmall, kSmall,
              playerFrameX(w, w.animCounter / kFramesPerAnimStep), 0);
}

void Renderer::drawSquid(Slot sheet, int32_t squidX, bool used) {
  const WorldState& w = game_.world;
  const int32_t playerX = playerWorldX(w.scrollX);
  blitClipped(squidX - 2 * w.scrollX, kSquidY, sheet, kLarge, kLarge,
              squidFrameX(squidX, used, playerX), 0);
}

void Renderer::drawCreatures() {
  const WorldState& w = game_.world;
  const int32_t anim = w.animCounter / kFramesPerAnimStep;
  const int32_t shift = 2 * w.scrollX;

  drawPlayer();
  if (w.level >= 0 && w.level < kLevelCount) {
    for (int32_t i = 0; i < kFishSlots; ++i) {
      if (w.fishActive[i] == 0) continue;
      const int32_t kind = w.fishKind[i];
      if (kind < 0 || kind >= kFishKinds) continue;
      const int32_t frameX = anim * kSmall + (w.fishDx[i] > 0 ? 4 * kSmall : 0);
      blitClipped(w.fishX[i] - shift, w.fishY[i], kFishSheets[w.level][kind], kSmall, kSmall,
                  frameX, 0);
    }
  }
  for (int32_t i = 0; i < kSharkSlots; ++i) {
    if (w.sharkActive[i] == 0) continue;
    const int32_t frameX = anim * kLarge + (w.sharkDx[i] > 0 ? 4 * kLarge : 0);
    blitClipped(w.sharkX[i] - shift, w.sharkY[i], Slot::Hai, kLarge, kSmall, frameX, 0);
  }
  for (int32_t i = 0; i < kCrabSlots; ++i) {
    if (w.crabActive[i] == 0) continue;
    blitClipped(w.crabX[i] - shift, kCrabY, Slot::Krebs, kLarge, kSmall, anim * kLarge, 0);
  }
  for (int32_t i = 0; i < kOctoSlots; ++i) {
    if (w.octoActive[i] == 0) continue;
    blitClipped(w.octoX[i] - shift, w.octoY[i], Slot::Krake, kLarge, kLarge, anim * kLarge, 0);
  }
  if (levelHasBlueSquid(w.level)) drawSquid(Slot::Tintenfisch, w.blueSquidX, w.blueSquidUsed != 0);
  if (levelHasRedSquid(w.level)) drawSquid(Slot::Tintenfisch2, w.redSquidX, w.redSquidUsed != 0);
}

}  // namespace vel
