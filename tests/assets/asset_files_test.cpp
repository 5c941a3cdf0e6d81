// The pictures and sounds the build puts into the game folder, read back as
// the game will read them: every picture the game loads at its size, keyed on
// pure black without holes or dark fringes, every animation frame and glyph
// drawn; every sound in the mixer's own format, audible, with headroom and
// without a click at either end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "artbuild/pixel_rule.h"
#include "audio/sound_bank.h"
#include "render/game_display.h"
#include "support/test_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;
using art::Rgb;

// The tests look up every file under this folder, which is set at compile time through
// VEL_GAME_DIR, so they check what the build wrote into the game folder.
const fs::path kGameDir = VEL_GAME_DIR;

// Reads a little-endian 16-bit field, as BMP and WAV store them: the bytes 0x34 0x12 read as
// 0x1234. The caller must leave two bytes at the given position, because nothing here checks the
// range.
uint32_t read16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}
// Puts two 16-bit halves together with the low half first, so the bytes 01 00 00 00 read as 1.
uint32_t read32(const std::string& b, size_t at) {
  return read16(b, at) | read16(b, at + 2) << 16;
}

// ---------------------------------------------------------------------------
// Pictures

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // top row first
  // Indexes row by row at y * width + x, with no bounds check, so callers must stay inside the
  // picture.
  Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads an uncompressed, bottom-up 24-bit BMP; a failure says what is wrong.
::testing::AssertionResult readBmp(const fs::path& file, Picture& out) {
  // A missing file gets its own message, so it is not reported as a malformed one.
  if (!fs::exists(file)) return ::testing::AssertionFailure() << file << " is missing";
  const std::string b = readFileText(file);
  // 54 bytes is the 14-byte file header plus the 40-byte info header; anything shorter cannot hold
  // the fields read below.
  if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
    return ::testing::AssertionFailure() << file << " is not a BMP";
  // The 32-bit field at byte 10 is where the pixel array starts, and the one at byte 14 is the
  // size of the info header.
  const uint32_t offset = read32(b, 10), header = read32(b, 14);
  const int32_t width = static_cast<int32_t>(read32(b, 18));
  const int32_t height = static_cast<int32_t>(read32(b, 22));
  // The picture is taken only with a 40-byte info header, one plane, 24 bits per pixel and
  // compression 0 (uncompressed).
  if (header != 40 || read16(b, 26) != 1 || read16(b, 28) != 24 || read32(b, 30) != 0)
    return ::testing::AssertionFailure() << file << " is not an uncompressed 24-bit BMP";
  // A negative height would mean a top-down file; refusing it leaves only the bottom-up layout
  // that the loop below expects.
  if (width <= 0 || height <= 0)
    return ::testing::AssertionFailure() << file << " has size " << width << " x " << height;
  // Each row is padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to 16.
  const size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // The whole padded pixel array must fit before any pixel is read, so the loop never indexes past
  // the string.
  if (b.size() < offset + rowBytes * height)
    return ::testing::AssertionFailure() << file << " is cut short";
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<size_t>(width) * height, {});
  for (int y = 0; y < height; ++y) {
    // The file stores the bottom row first, so picture row y comes from file row height - 1 - y.
    const size_t row = offset + rowBytes * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const size_t p = row + 3 * static_cast<size_t>(x);
      // The file stores each pixel as blue, green, red; the bytes are reversed here into the Rgb
      // order.
      out.pixels[static_cast<size_t>(y) * width + x] = {static_cast<uint8_t>(b[p + 2]),
                                                        static_cast<uint8_t>(b[p + 1]),
                                                        static_cast<uint8_t>(b[p])};
    }
  }
  return ::testing::AssertionSuccess();
}

// Holds one file with the size the game loads it at and whether black is its transparent key.
struct PictureFile {
  std::string file;
  int width = 0, height = 0;
  bool keyed = false;
};

// Every file the game loads, from the game's own table. A file loaded at two
// sizes is made at the larger, so it is only ever scaled down.
std::vector<PictureFile> pictureFiles() {
  // Keying by file name merges slots that share a file, and the result comes out sorted by name.
  std::map<std::string, PictureFile> byFile;
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotInfo& s = slotInfo(static_cast<Slot>(i));
    // The first slot that names a file creates a zeroed entry, so any real size is larger than it.
    PictureFile& p = byFile[s.file];
    p.file = s.file;
    // Compares areas, so a file used at both 32x32 and 64x64 keeps 64x64; on a tie the size seen
    // first stays.
    if (s.width * s.height > p.width * p.height) p.width = s.width, p.height = s.height;
    // Each slot overwrites this flag, so the last slot listed for a file decides whether it is
    // keyed.
    p.keyed = s.transparentBlack;
  }
  std::vector<PictureFile> files;
  files.reserve(byFile.size());
  for (auto& [name, p] : byFile) files.push_back(p);
  return files;
}

// The floors fill their whole tile and are drawn over black, so their
// darkest gravel is not lifted; they are keyed all the same.
const std::set<std::string> kDrawnOverBlack = {"Graphics/Kies.bmp", "Graphics/Kies2.bmp",
                                               "Graphics/Kies3.bmp", "Graphics/Kies4.bmp"};

// Only exact (0, 0, 0) counts, the colour the keyed pictures treat as transparent.
bool isBlack(Rgb c) {
  return c == Rgb{};
}

TEST(PicturesTest, EveryPictureHasItsSizeAndKeepsClearOfTheKey) {
  const std::vector<PictureFile> files = pictureFiles();
  // The count of distinct files: adding or dropping a picture in the slot table changes it.
  EXPECT_EQ(files.size(), 39u);
  for (const PictureFile& f : files) {
    SCOPED_TRACE(f.file);
    Picture pic;
    ASSERT_TRUE(readBmp(kGameDir / f.file, pic));
    EXPECT_EQ(pic.width, f.width);
    EXPECT_EQ(pic.height, f.height);
    // Keyed pictures must keep their opaque pixels clear of near-black, except the floors listed
    // above.
    const bool lifted = f.keyed && kDrawnOverBlack.count(f.file) == 0;
    int holes = 0, fringe = 0;
    for (const Rgb c : pic.pixels) {
      // Black is the key itself, so it cannot be a hole or a fringe.
      if (isBlack(c)) continue;
      // A hole is a visible colour that becomes black once reduced to 16 bits, and so would turn
      // transparent.
      holes += art::blackInRgb565(c);
      // A fringe is a pixel whose three channels all lie below art::kDarkest, counted only where
      // the picture is lifted.
      fringe += lifted && c.r < art::kDarkest && c.g < art::kDarkest && c.b < art::kDarkest;
    }
    EXPECT_EQ(holes, 0) << "pixels that are not black but turn black in 16 bits";
    EXPECT_EQ(fringe, 0) << "opaque pixels darker than (8, 8, 8)";
  }
}

TEST(PicturesTest, TheWindowIconFollowsTheKeyedRules) {
  // The icon's source lies two folders above the fixtures folder, under assets/pictures.
  const fs::path source =
      fs::path(VEL_FIXTURES).parent_path().parent_path() / "assets" / "pictures" / "icon.svg";
  if (!fs::exists(source)) GTEST_SKIP() << "the icon is not drawn yet";
  Picture pic;
  ASSERT_TRUE(readBmp(kGameDir / "vel-icon.bmp", pic));
  EXPECT_EQ(pic.width, 64);
  EXPECT_EQ(pic.height, 64);
  // A picture that is all black would show nothing at all.
  EXPECT_TRUE(std::any_of(pic.pixels.begin(), pic.pixels.end(), [](Rgb c) { return !isBlack(c); }));
  // The same rule as for lifted pictures: each pixel is either black or has at least one channel
  // at art::kDarkest or above. The assertion stops at the first pixel that breaks it.
  for (const Rgb c : pic.pixels)
    ASSERT_TRUE(isBlack(c) || c.r >= art::kDarkest || c.g >= art::kDarkest || c.b >= art::kDarkest);
}

// Returns true on the first non-black pixel in the rectangle; the caller must keep the rectangle
// inside the picture.
bool hasContent(const Picture& pic, int left, int top, int width, int height) {
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x)
      if (!isBlack(pic.at(x, y))) return true;
  return false;
}

// A sheet lays its frames side by side in a single row.
struct Sheet {
  const char* file;
  int frameWidth, frameHeight, frames;
};

// An empty frame would make a creature vanish for a moment of its animation.
TEST(PicturesTest, EveryFrameOfEverySheetIsDrawn) {
  const Sheet sheets[] = {
      {"Graphics/Fischi.bmp", 64, 64, 33},        {"Graphics/LilaFisch.bmp", 64, 64, 8},
      {"Graphics/BraunFisch.bmp", 64, 64, 8},     {"Graphics/GelbFisch.bmp", 64, 64, 8},
      {"Graphics/Rotfisch.bmp", 64, 64, 8},       {"Graphics/Gruenfisch.bmp", 64, 64, 8},
      {"Graphics/Schildkroete.bmp", 64, 64, 8},   {"Graphics/Sardelle.bmp", 64, 64, 8},
      {"Graphics/Hai.bmp", 128, 64, 8},           {"Graphics/Krebs.bmp", 128, 64, 4},
      {"Graphics/Krake.bmp", 128, 128, 4},        {"Graphics/Tintenfisch.bmp", 128, 128, 4},
      {"Graphics/Tintenfisch2.bmp", 128, 128, 4},
  };
  for (const Sheet& s : sheets) {
    SCOPED_TRACE(s.file);
    Picture pic;
    ASSERT_TRUE(readBmp(kGameDir / s.file, pic));
    // For example, the shark's sheet must be 128 * 8 = 1024 pixels wide and 64 high.
    ASSERT_EQ(pic.width, s.frameWidth * s.frames);
    ASSERT_EQ(pic.height, s.frameHeight);
    // Frame f covers the columns from f * frameWidth up to the start of the next frame.
    for (int f = 0; f < s.frames; ++f)
      EXPECT_TRUE(hasContent(pic, f * s.frameWidth, 0, s.frameWidth, s.frameHeight))
          << "frame " << f << " is empty";
  }
}

TEST(PicturesTest, EveryGlyphButTheSpaceIsDrawn) {
  Picture font;
  ASSERT_TRUE(readBmp(kGameDir / "Graphics/Zeichensatz.bmp", font));
  // 480 x 48 pixels is 30 columns by 3 rows of 16 x 16 cells.
  ASSERT_EQ(font.width, 480);
  ASSERT_EQ(font.height, 48);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 30; ++column) {
      // The space, at column 29 of row 1, is the only cell expected to be empty.
      const bool space = row == 1 && column == 29;
      // Comparing with !space also fails if the space cell has something drawn in it.
      EXPECT_EQ(hasContent(font, 16 * column, 16 * row, 16, 16), !space)
          << "cell " << column << ", row " << row;
    }
}

// ---------------------------------------------------------------------------
// Sounds

constexpr int kFullScale = 32767;

TEST(SoundsTest, EverySoundIsAShortCleanStereoPcmEffect) {
  for (int n = 0; n < kEffectCount; ++n) {
    const fs::path file = kGameDir / effectFile(n);
    SCOPED_TRACE(file.string());
    ASSERT_TRUE(fs::exists(file));
    const std::string b = readFileText(file);
    // Twelve bytes hold the RIFF header: the tag, the size and the WAVE tag.
    ASSERT_GE(b.size(), 12u);
    ASSERT_EQ(b.substr(0, 4), "RIFF");
    ASSERT_EQ(b.substr(8, 4), "WAVE");
    // The RIFF size counts every byte after its own first eight.
    EXPECT_EQ(read32(b, 4), b.size() - 8);

    std::string format, data;
    // Each chunk is a 4-byte id and a 4-byte size followed by its data, so a chunk header needs 8
    // bytes to be read.
    for (size_t at = 12; at + 8 <= b.size();) {
      const std::string id = b.substr(at, 4);
      const size_t size = read32(b, at + 4);
      // This is checked before any substr call, so a size that runs past the end fails here.
      ASSERT_LE(at + 8 + size, b.size()) << "chunk " << id << " runs past the end";
      if (id == "fmt ") format = b.substr(at + 8, size);
      if (id == "data") data = b.substr(at + 8, size);
      // Chunks are padded to an even length: a size of 17 moves on by 8 + 17 + 1 = 26.
      at += 8 + size + (size & 1);
    }
    // If a chunk id repeats, the last one found wins.
    ASSERT_GE(format.size(), 16u);
    EXPECT_EQ(read16(format, 0), 1u) << "PCM";
    EXPECT_EQ(read16(format, 2), 2u) << "channels";
    EXPECT_EQ(read32(format, 4), 22050u) << "sample rate";
    // The byte rate is 22050 frames per second times 4 bytes per frame (2 channels of 16 bits).
    EXPECT_EQ(read32(format, 8), 22050u * 4) << "bytes per second";
    EXPECT_EQ(read16(format, 12), 4u) << "bytes per frame";
    EXPECT_EQ(read16(format, 14), 16u) << "bits";

    ASSERT_FALSE(data.empty());
    // The data must hold whole stereo frames only.
    ASSERT_EQ(data.size() % 4, 0u);
    const size_t frames = data.size() / 4;
    // Two seconds at 22050 Hz is 44100 frames.
    EXPECT_LE(frames, 2u * 22050) << "longer than two seconds";
    // Left and right samples are interleaved, giving two samples per frame.
    std::vector<int> samples(data.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>(read16(data, 2 * i));
    int peak = 0;
    for (const int s : samples) peak = std::max(peak, std::abs(s));
    // The peak must lie between 32767 / 10 = 3276 and 32767 * 7 / 10 = 22936.
    EXPECT_GE(peak, kFullScale / 10) << "hardly audible";
    EXPECT_LE(peak, kFullScale * 7 / 10) << "no headroom for the other effects";
    // Both ends near silence: starting or stopping on a loud sample clicks.
    for (const size_t i : {size_t{0}, size_t{1}, samples.size() - 2, samples.size() - 1})
      EXPECT_LE(std::abs(samples[i]), kFullScale / 100) << "sample " << i;
  }
}

}  // namespace
}  // namespace vel::test
