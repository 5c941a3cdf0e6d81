// What a key does to the world: swimming, the choice of the start level,
// Space on the title, and the name entry. The window procedure hands every
// key-down and key-up to these; the bots call them too.
#pragma once
#include <cstdint>

#include "game/game.h"

namespace vel {

// What the program has to do after a key, beyond the world.
enum class KeyOutcome {
  None,
  // The typed name is complete: put it into the table and save the table.
  NameEntered,
};

KeyOutcome keyDown(Game& game, uint32_t key);
void keyUp(Game& game, uint32_t key);

}  // namespace vel
