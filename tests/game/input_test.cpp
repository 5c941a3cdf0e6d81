// The name entry's end, which the program acts on by saving the table.
#include "game/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game_fixture.h"
#include "platform/keys.h"

namespace vel::test {
namespace {

TEST(Input, TheNameEntryEndsOnEnterOrTheSeventhLetter) {
  struct Case {
    std::vector<uint32_t> keys;
    const char* name;  // the buffer's first seven bytes afterwards
    size_t endsAt;     // index of the key that ends the entry; keys.size() when none does
  };
  const Case cases[] = {
      {{'A', 'B', vk::kEnter}, "AB     ", 2},
      // Digits and keys below the letters are not taken; F5 and keypad keys are.
      {{'1', vk::kSpace, 'C', vk::kF5, vk::kNumpad0}, "Ct`    ", 5},
      {{'A', 'B', 'C', 'D', 'E', 'F', 'G'}, "ABCDEFG", 6},
      {{vk::kEnter}, "       ", 0},
  };
  for (const Case& c : cases) {
    TestGame t;
    t.world().onTitleScreen = 1;
    t.world().enteringName = 1;
    size_t ended = c.keys.size();
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (keyDown(t.game, c.keys[i]) == KeyOutcome::NameEntered) {
        ended = i;
        break;
      }
    }
    EXPECT_EQ(ended, c.endsAt) << c.name;
    EXPECT_EQ(std::memcmp(t.world().nameBuffer, c.name, kNameLetters), 0) << c.name;
    EXPECT_EQ(t.world().enteringName, ended < c.keys.size() ? 0 : 1) << c.name;
  }
}

}  // namespace
}  // namespace vel::test
