// The page's keyboard events as the game's virtual-key codes, the same codes
// the desktop gives for the same keys.
#pragma once
#include <cstdint>

namespace vel {

// `key` is the event's key value (what the key types on the player's layout,
// or a name such as "ArrowLeft"), `code` the physical key ("KeyA",
// "Digit1", "NumpadEnter"). Letters and digits follow what the key types; a
// character key typing anything else counts as the key at that place on a US
// keyboard. 0 for keys the game does not know.
uint32_t virtualKeyForDom(const char* key, const char* code);

}  // namespace vel
