// The recording renderer the render tests draw through, and its text reader.
#include "render/render_fixture.h"

namespace vel::test {
namespace {

// The font sheet's three rows of thirty cells.
constexpr const char* kSheet[3] = {
    "0123456789+-*/.,;:()!?@[]{}~|_",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ#$% ",
    "abcdefghijklmnopqrstuvwxyz<=>&",
};

}  // namespace

// Tests build their expected strings with this function, so they match describe's output character
// for character, with the slot printed under the name slotInfo gives it.
std::string blitText(Slot slot, Rect source, int32_t x, int32_t y) {
  return std::string(slotInfo(slot).name) + "[" + std::to_string(source.left) + "," +
         std::to_string(source.top) + "," + std::to_string(source.right) + "," +
         std::to_string(source.bottom) + "]@" + std::to_string(x) + "," + std::to_string(y);
}

std::string describe(const RecordedBlit& blit) {
  return blitText(blit.slot, blit.source, blit.x, blit.y);
}

std::vector<std::string> describeAll(const std::vector<RecordedBlit>& blits) {
  std::vector<std::string> out;
  out.reserve(blits.size());
  for (const RecordedBlit& blit : blits) out.push_back(describe(blit));
  return out;
}

// Only a 16 by 16 rectangle aligned to the 16-pixel grid counts as a cell: {48,16,64,32} gives
// column 3 and row 1, which is 'D', while a wider or shifted rectangle on the same sheet gives 0.
char glyphAt(const Rect& source) {
  if (source.left % 16 != 0 || source.top % 16 != 0 || source.right != source.left + 16 ||
      source.bottom != source.top + 16) {
    return 0;
  }
  const int32_t column = source.left / 16;
  const int32_t row = source.top / 16;
  // In C++ -16 % 16 is 0, so a cell left of the sheet passes the alignment test above and is
  // caught only here.
  if (column < 0 || column >= 30 || row < 0 || row >= 3) return 0;
  return kSheet[row][column];
}

// Example: drawNumber(300, 10, 1000) records 0@300, 0@284, 0@268, 1@252, which is step -16. That
// gives text "0001", reversed here to "1000" with left 252, so the entry is "252,10:1000".
std::vector<std::string> transcript(const std::vector<RecordedBlit>& blits) {
  std::vector<std::string> out;
  struct Run {
    int32_t firstX = 0;
    int32_t lastX = 0;
    int32_t y = 0;
    int32_t step = 0;  // +16 left to right, -16 right to left, 0 one glyph so far
    std::string text;
  };
  Run run;
  bool open = false;
  auto close = [&] {
    if (!open) return;
    std::string text = run.text;
    int32_t left = run.firstX;
    if (run.step < 0) {
      text.assign(run.text.rbegin(), run.text.rend());
      left = run.lastX;
    }
    out.push_back(std::to_string(left) + "," + std::to_string(run.y) + ":" + text);
    open = false;
  };
  for (const RecordedBlit& blit : blits) {
    // A font blit that is not a whole cell also becomes 0, so it shows as "[Zeichensatz]" and
    // breaks the run like any other slot.
    const char c = blit.slot == Slot::Zeichensatz ? glyphAt(blit.source) : '\0';
    if (c == 0) {
      close();
      out.push_back("[" + std::string(slotInfo(blit.slot).name) + "]");
      continue;
    }
    if (open && blit.y == run.y) {
      const int32_t step = blit.x - run.lastX;
      // The first neighbour fixes the run's direction, and a later glyph going the other way or
      // leaving a gap starts a new run.
      if ((step == 16 || step == -16) && (run.step == 0 || run.step == step)) {
        run.step = step;
        run.lastX = blit.x;
        run.text += c;
        continue;
      }
    }
    close();
    // The step resets to 0 so that the next glyph may go either way.
    run = Run{blit.x, blit.x, blit.y, 0, std::string(1, c)};
    open = true;
  }
  // Flushes the run still open after the last blit.
  close();
  return out;
}

}  // namespace vel::test
