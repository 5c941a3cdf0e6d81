#include "game/game.h"

namespace vel {

void updateFish(Game& /*game*/) {}
void updateSharks(Game& /*game*/) {}
void updateOctopuses(Game& /*game*/) {}
void updateCrabs(Game& /*game*/) {}
void updateSquids(Game& /*game*/) {}

}  // namespace vel
