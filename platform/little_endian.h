// Little-endian numbers, as every file the game reads and writes keeps them
// (WAV, BMP, the save files), read and written byte by byte whatever the
// machine's own order.
#pragma once
#include <cstdint>

namespace vel {

constexpr uint16_t readLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint32_t readLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Two's complement, as the files store signed numbers.
constexpr int32_t readLe32Signed(const uint8_t* p) {
  return static_cast<int32_t>(readLe32(p));
}

constexpr void writeLe32(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace vel
