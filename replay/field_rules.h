// The rules every field of the world obeys after every frame, and the rules
// between two successive frames: the long-run test and the soak (vel-replay
// --check) share them.
#pragma once
#include <cstdint>
#include <string>

#include "game/world_state.h"

namespace vel {

// Collects the first broken rule; once one is found the rest are skipped, so
// the report names the first field that went wrong.
class FieldCheck {
 public:
  void range(const char* field, int index, int64_t value, int64_t lo, int64_t hi);
  void range(const char* field, int64_t value, int64_t lo, int64_t hi) {
    range(field, -1, value, lo, hi);
  }
  // An even speed from -max to max, as evenSpeed gives one, or `other`.
  void speed(const char* field, int index, int32_t value, int32_t max, int32_t other = 0);
  void flag(const char* field, int index, uint8_t value) { range(field, index, value, 0, 1); }
  void flag(const char* field, uint8_t value) { range(field, -1, value, 0, 1); }
  // A slot is active exactly when the level's population reaches it.
  void active(const char* field, int index, uint8_t value, bool expected, int32_t level);
  void rule(bool holds, const std::string& what) {
    if (ok() && !holds) fail(what);
  }
  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }

 private:
  static std::string name(const char* field, int index);
  void fail(const std::string& what) { failure_ = what; }
  std::string failure_;
};

// Every field in its range, and the fields agreeing with each other.
void checkFields(FieldCheck& c, const WorldState& w, int32_t soundOn);

// Rules between two successive frames; rngBefore and rng are the generator's
// states after each.
void checkStep(FieldCheck& c, const WorldState& before, uint32_t rngBefore, const WorldState& w,
               uint32_t rng);

}  // namespace vel
