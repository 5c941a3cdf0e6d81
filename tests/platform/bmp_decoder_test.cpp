// The picture reader every backend shares: orientation, channel order, row
// padding and palettes come out as 0x00RRGGBB rows from the top, and a file
// that is cut short, lies about its size or is no BMP at all is refused.
#include "platform/bmp_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vel {
namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A BMP with the 40-byte info header. `rows` are the stored rows, each padded
// here to four bytes; the palette (BGRX entries) sits between the headers and
// the pixels.
Bytes bmp(int32_t width, int32_t height, int bits, const std::vector<Bytes>& rows,
          const Bytes& palette = {}) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 10, static_cast<uint32_t>(54 + palette.size()));
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(width));
  put32(b, 22, static_cast<uint32_t>(height));
  b[26] = 1;
  b[28] = static_cast<unsigned char>(bits);
  put32(b, 46, static_cast<uint32_t>(palette.size() / 4));
  b.insert(b.end(), palette.begin(), palette.end());
  for (Bytes row : rows) {
    while (row.size() % 4 != 0) row.push_back(0);
    b.insert(b.end(), row.begin(), row.end());
  }
  put32(b, 2, static_cast<uint32_t>(b.size()));
  return b;
}

// Two rows of three pixels in BGR order; stored bottom row first.
const Bytes kTopRow = {0x03, 0x02, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};
const Bytes kBottomRow = {0x00, 0xFF, 0x00, 0x40, 0x30, 0x20, 0xFF, 0xFF, 0xFF};
const std::vector<uint32_t> kExpected = {0x010203, 0x0000FF, 0xFF0000,
                                         0x00FF00, 0x203040, 0xFFFFFF};

TEST(BmpDecoder, ReadsPicturesOfEveryLayoutTopRowFirst) {
  Bytes cut = bmp(3, 2, 24, {kBottomRow, kTopRow});
  cut.resize(cut.size() - 4);
  Bytes core(26, 0);  // the old 12-byte header: 16-bit sizes, no palette here
  core[0] = 'B';
  core[1] = 'M';
  core[10] = 26;
  core[14] = 12;
  core[18] = 3;
  core[20] = 2;
  core[22] = 1;
  core[24] = 24;
  for (const Bytes& row : {kBottomRow, kTopRow}) {
    core.insert(core.end(), row.begin(), row.end());
    core.insert(core.end(), 3, 0);
  }
  struct Case {
    const char* name;
    Bytes file;
    bool ok;
    std::vector<uint32_t> pixels;
  };
  const std::vector<Case> cases = {
      {"24-bit, bottom-up, padded rows", bmp(3, 2, 24, {kBottomRow, kTopRow}), true, kExpected},
      {"24-bit, top-down", bmp(3, -2, 24, {kTopRow, kBottomRow}), true, kExpected},
      {"24-bit, core header", core, true, kExpected},
      {"32-bit",
       bmp(2, 1, 32, {{0x03, 0x02, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x00}}),
       true,
       {0x010203, 0x0000FF}},
      {"8-bit palette",
       bmp(3, 1, 8, {{1, 0, 1}}, {0x00, 0x00, 0x00, 0x00, 0x30, 0x20, 0x10, 0x00}),
       true,
       {0x102030, 0x000000, 0x102030}},
      {"rows cut off", cut, false, {}},
      {"header only", bmp(3, 2, 24, {}), false, {}},
      {"60000 x 60000", bmp(60000, 60000, 24, {kBottomRow}), false, {}},
      {"zero width", bmp(0, 2, 24, {kBottomRow, kTopRow}), false, {}},
      {"not a BMP",
       Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       false,
       {}},
      {"empty file", Bytes{}, false, {}},
  };
  test::ScratchDir dir(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / "picture.bmp").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.file.data()),
               static_cast<std::streamsize>(c.file.size()));
    Image image;
    BmpImageDecoder decoder;
    const Result r = decoder.decode(path.c_str(), image);
    ASSERT_EQ(!failed(r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(image.width * image.height, static_cast<int32_t>(c.pixels.size()));
    EXPECT_EQ(image.pixels, c.pixels);
  }
  Image image;
  EXPECT_TRUE(failed(BmpImageDecoder().decode((dir / "missing.bmp").string().c_str(), image)));
}

}  // namespace
}  // namespace vel
