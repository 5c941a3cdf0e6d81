// What a key does to the world: swimming, choosing the start level, Space
// on the title screen, and the name entry.
#include "game/input.h"

#include "platform/keys.h"

namespace vel {

KeyOutcome keyDown(Game& game, uint32_t key) {
  WorldState& w = game.world;
  if (w.enteringName == 0) {
    // Kept: arrows steer on the title too, where they only choose which way
    // the fish faces when the game begins, and Up and Down also move the
    // start level there.
    if (w.stunned == 0 && key == vk::kUp) w.swimDy = -kSwimSpeed;
    if (w.stunned == 0 && key == vk::kDown) w.swimDy = kSwimSpeed;
    if (w.stunned == 0 && key == vk::kLeft) {
      w.swimDx = -kSwimSpeed;
      w.facingRight = 0;
    }
    if (w.stunned == 0 && key == vk::kRight) {
      w.swimDx = kSwimSpeed;
      w.facingRight = 1;
    }
    if (key == vk::kSpace && w.onTitleScreen != 0) {
      w.onTitleScreen = 0;
      w.level = w.startLevel;
      setupLevel(game);
      w.introTimer = kIntroFrames;
    }
    if (w.onTitleScreen != 0) {
      if (key == vk::kDown && w.startLevel > 0) --w.startLevel;
      if (key == vk::kUp && w.startLevel < w.highestLevel) ++w.startLevel;
    }
    return KeyOutcome::None;
  }
  // Kept: every key above the digits' codes counts as a letter and is stored
  // as its key code, F-keys and keypad keys included.
  if (key >= vk::kLetterA) {
    w.nameBuffer[w.nameLength] = static_cast<uint8_t>(key & 0xFF);
    ++w.nameLength;
  }
  if (w.nameLength >= kNameLetters || key == vk::kEnter) {
    w.enteringName = 0;
    return KeyOutcome::NameEntered;
  }
  return KeyOutcome::None;
}

void keyUp(Game& game, uint32_t key) {
  WorldState& w = game.world;
  if (w.stunned != 0) return;
  if (key == vk::kLeft || key == vk::kRight) w.swimDx = 0;
  if (key == vk::kUp || key == vk::kDown) w.swimDy = 0;
}

}  // namespace vel
