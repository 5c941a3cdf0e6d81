// The game's font and how text is drawn with it.
#include <set>
#include <string>

#include "render/render_fixture.h"

namespace vel::test {
namespace {

// Digits fill the first 10 cells of the sheet's top row, so digit d is the cell at 16*d.
std::string digit(int32_t d, int32_t x, int32_t y) {
  return blitText(Slot::Zeichensatz, {16 * d, 0, 16 * d + 16, 16}, x, y);
}

struct NumberCase {
  int32_t value;
  bool result;
  std::vector<std::string> blits;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.value;
}

class NumberTest : public RenderTest, public ::testing::WithParamInterface<NumberCase> {};

// The last digit goes at x, and each earlier digit goes 16 pixels further left. A value outside
// 0..32767 returns false and draws nothing.
TEST_P(NumberTest, RightAlignedFromTheLastDigit) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(renderer.drawNumber(300, 10, c.value), c.result);
  EXPECT_EQ(calls(), c.blits);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTest,
    ::testing::Values(NumberCase{0, true, {digit(0, 300, 10)}},
                      NumberCase{1000,
                                 true,
                                 {digit(0, 300, 10), digit(0, 284, 10), digit(0, 268, 10),
                                  digit(1, 252, 10)}},
                      NumberCase{32767,
                                 true,
                                 {digit(7, 300, 10), digit(6, 284, 10), digit(7, 268, 10),
                                  digit(2, 252, 10), digit(3, 236, 10)}},
                      NumberCase{32768, false, {}}, NumberCase{-1, false, {}}));

struct TextCase {
  const char* what;
  int32_t x;
  int32_t y;
  std::string text;
  bool result;
  std::vector<std::string> writing;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.what;
}

class TextTest : public RenderTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextTest, Writes) {
  const TextCase& c = GetParam();
  EXPECT_EQ(renderer.drawText(c.x, c.y, c.text.c_str()), c.result) << c.what;
  EXPECT_EQ(writing(), c.writing) << c.what;
}

// An apostrophe returns to the start x 16 pixels lower. A byte without a glyph still advances 16,
// so b lands at 10 + 16*10 = 170. A character whose right end passes 648 is drawn anyway and drawn
// again at the start x on the next line. A row past 526 stops the text and returns false.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextTest,
    ::testing::Values(
        TextCase{"empty", 10, 20, "", true, {}},
        TextCase{"apostrophe breaks the line", 10, 20, "A'B", true, {"10,20:A", "10,36:B"}},
        TextCase{"bytes without a glyph leave gaps",
                 10,
                 20,
                 "a\xE4\xFC\"\\^`\x01\x7F\xDF"
                 "b",
                 true,
                 {"10,20:a", "170,20:b"}},
        TextCase{"blanks draw the space cell", 0, 0, "a b", true, {"0,0:a b"}},
        TextCase{"started at the last row still ends", 10, 526, "AB", true, {"10,526:AB"}},
        TextCase{"started below the window", 10, 527, "AB", false, {"10,527:A"}},
        // D ends at 664, beyond the window's 648: it is lost off screen and
        // drawn again at the start of the next line.
        TextCase{"wrap repeats the character", 600, 20, "ABCD", true, {"600,20:ABCD", "600,36:D"}},
        TextCase{"a character ending exactly at the limit stays",
                 632,
                 20,
                 "AB",
                 true,
                 {"632,20:AB", "632,36:B"}},
        TextCase{"wrapping off the bottom", 700, 500, "AB", false, {"700,500:A", "700,516:A"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::to_string(info.index); });

// 254 A's and a B fill 255 bytes, so no C may be drawn and the B is last.
TEST_F(RenderTest, OnlyTheFirst255BytesAreLookedAt) {
  const std::string text = std::string(254, 'A') + "B" + std::string(45, 'C');
  EXPECT_TRUE(renderer.drawText(0, 0, text.c_str()));
  ASSERT_FALSE(recorder.blits.empty());
  for (const RecordedBlit& blit : recorder.blits) EXPECT_NE(glyphAt(blit.source), 'C');
  EXPECT_EQ(glyphAt(recorder.blits.back().source), 'B');
}

// Each nonzero byte except the apostrophe is written alone. The 90 that draw anything are all
// below 128 and map to distinct cells that glyphAt reads back, and 3 rows of 30 cells gives
// exactly 90.
TEST_F(RenderTest, NinetyBytesHaveAGlyphEachInItsOwnCell) {
  std::set<std::string> cells;
  int drawn = 0;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == '\'') continue;
    recorder.blits.clear();
    const char text[2] = {static_cast<char>(byte), 0};
    renderer.drawText(100, 100, text);
    if (recorder.blits.empty()) continue;
    ++drawn;
    ASSERT_EQ(recorder.blits.size(), 1u) << byte;
    EXPECT_LT(byte, 128);
    EXPECT_EQ(glyphAt(recorder.blits[0].source), static_cast<char>(byte)) << byte;
    cells.insert(describe(recorder.blits[0]));
  }
  EXPECT_EQ(drawn, 90);
  EXPECT_EQ(cells.size(), 90u);
}

}  // namespace
}  // namespace vel::test
