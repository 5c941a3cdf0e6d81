// The picture reader every backend shares: orientation, channel order, row
// padding and palettes come out as 0x00RRGGBB rows from the top, and a file
// that is cut short, lies about its size or is no BMP at all is refused.
#include "platform/bmp_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <utility>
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
      {"8-bit, a pixel past the palette",
       bmp(3, 1, 8, {{1, 2, 1}}, {0x00, 0x00, 0x00, 0x00, 0x30, 0x20, 0x10, 0x00}),
       false,
       {}},
      {"4-bit, odd width: the unused half byte may be anything",
       bmp(3, 1, 4, {{0x10, 0x1F}}, {0x00, 0x00, 0x00, 0x00, 0x30, 0x20, 0x10, 0x00}),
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

// The game's own layout (40-byte header, 24 bits, no palette) is read row by
// row instead of through the general decoder: for every row padding, both
// orientations and headers that only look like it, the two agree.
TEST(BmpDecoder, ReadsPlain24BitFilesAsTheGeneralDecoderDoes) {
  std::mt19937 random(24);
  auto pixels = [&](int32_t width, int32_t rows) {
    std::vector<Bytes> stored(static_cast<size_t>(rows));
    for (Bytes& row : stored) {
      for (int32_t i = 0; i < 3 * width; ++i) row.push_back(static_cast<unsigned char>(random()));
    }
    return stored;
  };
  std::vector<std::pair<std::string, Bytes>> files;
  for (int32_t width = 1; width <= 9; ++width) {
    for (int32_t height : {1, 3, -1, -4}) {
      files.emplace_back("width " + std::to_string(width) + ", height " + std::to_string(height),
                         bmp(width, height, 24, pixels(width, height < 0 ? -height : height)));
    }
  }
  Bytes gap = bmp(5, 2, 24, pixels(5, 2), Bytes(4, 0));  // pixels four bytes further on
  Bytes planes = bmp(5, 2, 24, pixels(5, 2));
  planes[26] = 2;
  Bytes fields = bmp(5, 2, 24, pixels(5, 2));
  fields[30] = 3;
  files.emplace_back("pixels not straight behind the headers", gap);
  files.emplace_back("two planes", planes);
  files.emplace_back("bit fields at 24 bits", fields);
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    Image fast;
    Image general;
    const Result r = decodeBmp(file.data(), file.size(), fast);
    ASSERT_EQ(r, decodeBmpInGeneral(file.data(), file.size(), general));
    if (failed(r)) continue;
    EXPECT_EQ(fast.width, general.width);
    EXPECT_EQ(fast.height, general.height);
    EXPECT_EQ(fast.pixels, general.pixels);
  }
}

}  // namespace
}  // namespace vel
