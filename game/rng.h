// The program's one random generator. Every draw takes its place in one
// sequence, so the order of draws is part of the game's rules.
#pragma once
#include <cstdint>

namespace vel {

class Rng {
 public:
  int32_t next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
  }
  uint32_t state() const { return state_; }
  void setState(uint32_t s) { state_ = s; }

 private:
  uint32_t state_ = 1;
};

}  // namespace vel
