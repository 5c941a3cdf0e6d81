// Writing from the font sheet: three rows of thirty 16 x 16 cells, blitted
// unclipped, so a cell that would reach past the screen is not drawn at all.
#include <array>

#include "render/renderer.h"

namespace vel {
namespace {

constexpr int32_t kCell = 16;
constexpr int32_t kMaxTextBytes = 255;
constexpr int32_t kMaxNumber = 32767;
constexpr int32_t kMaxDigits = 5;
constexpr char kLineBreak = '\'';

// The sheet's rows. The last four cells of row 2 show ä, ö, ü and ß, so the
// game's texts spell those letters as <, =, > and &.
constexpr const char* kSheetRows[3] = {
    "0123456789+-*/.,;:()!?@[]{}~|_",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ#$% ",
    "abcdefghijklmnopqrstuvwxyz<=>&",
};

struct Cell {
  int8_t column = -1;  // -1: the character has no glyph
  int8_t row = 0;
};

constexpr std::array<Cell, 128> makeCells() {
  std::array<Cell, 128> cells{};
  for (int8_t row = 0; row < 3; ++row) {
    for (int8_t column = 0; column < 30; ++column) {
      cells[static_cast<unsigned char>(kSheetRows[row][column])] = Cell{column, row};
    }
  }
  return cells;
}
constexpr std::array<Cell, 128> kCells = makeCells();

constexpr Rect cellRect(int32_t column, int32_t row) {
  return Rect{kCell * column, kCell * row, kCell * column + kCell, kCell * row + kCell};
}

}  // namespace

bool Renderer::drawText(int32_t x, int32_t y, const char* text) {
  int32_t column = 0;
  for (int32_t index = 0; index < kMaxTextBytes; ++index) {
    // Kept: bytes are signed, so 128 to 255 come out negative and never match
    // a glyph.
    const signed char c = static_cast<signed char>(text[index]);
    if (c == 0) return true;
    if (c > 0 && kCells[c].column >= 0) {
      const Rect source = cellRect(kCells[c].column, kCells[c].row);
      display_.blitSlot(Slot::Zeichensatz, x + kCell * column, y, &source);
    }
    ++column;
    if (c == kLineBreak) {
      column = 0;
      y += kCell;
    }
    // The wrap asks whether the character just drawn ends beyond the window's
    // outer width; it then starts the next line with that same character.
    if (x + kCell * column > limits_.windowWidth) {
      column = 0;
      y += kCell;
      --index;
    }
    if (y > limits_.windowHeight) return false;
  }
  return true;
}

bool Renderer::drawNumber(int32_t x, int32_t y, int32_t value) {
  if (value < 0 || value > kMaxNumber) return false;
  // Right-aligned: the last digit's cell starts at x, the others to its left.
  int32_t k = 0;
  do {
    const Rect source = cellRect(value % 10, 0);
    display_.blitSlot(Slot::Zeichensatz, x - kCell * k, y, &source);
    value /= 10;
    ++k;
  } while (value != 0 && k < kMaxDigits);
  return true;
}

}  // namespace vel
