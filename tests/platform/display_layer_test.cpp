// Colour-keyed blits copy each row's opaque runs; whatever the picture and the
// key, the screen must end up exactly as a test of every pixel leaves it.
#include "platform/display_layer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vel {
namespace {

// A picture written as rows of letters; '.' is black, the game's key colour.
uint32_t colourOf(char c) {
  if (c == '.') return 0;
  const auto i = static_cast<uint32_t>(c - 'a' + 1);
  return (i << 19) | (i << 10) | (i << 3);
}

uint16_t pixelOf(char c) {
  const uint32_t rgb = colourOf(c);
  return toRgb565((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

class PictureDecoder : public ImageDecoder {
 public:
  Result decode(const char*, Image& out) override {
    out = image;
    return kOk;
  }
  Image image;
};

struct Screen {
  Screen() {
    EXPECT_EQ(layer.openFullScreen(kScreenWidth, kScreenHeight, 16), kOk);
    // A busy background, so a pixel wrongly left or wrongly copied shows.
    Image& image = decoder.image;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.pixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      image.pixels[i] = static_cast<uint32_t>(i * 2654435761u >> 8) & 0xFFFFFF;
    }
    std::unique_ptr<Surface> background;
    EXPECT_EQ(layer.loadSurface(background, "background", kScreenWidth, kScreenHeight), kOk);
    EXPECT_EQ(layer.blit(0, 0, background.get(), nullptr), kOk);
  }

  std::vector<uint16_t> shown() {
    EXPECT_EQ(layer.present(), kOk);
    return presenter.front;
  }

  std::unique_ptr<Surface> load(const std::vector<std::string>& rows) {
    Image& image = decoder.image;
    image.width = static_cast<int32_t>(rows.front().size());
    image.height = static_cast<int32_t>(rows.size());
    image.pixels.clear();
    for (const std::string& row : rows) {
      for (char c : row) image.pixels.push_back(colourOf(c));
    }
    std::unique_ptr<Surface> surface;
    EXPECT_EQ(layer.loadSurface(surface, "picture", image.width, image.height), kOk);
    return surface;
  }

  // What the screen holds after the blit when every pixel is tested.
  std::vector<uint16_t> expected(int32_t x, int32_t y, const Surface& surface, const Rect& rect) {
    std::vector<uint16_t> screen = shown();
    for (int32_t row = rect.top; row < rect.bottom; ++row) {
      for (int32_t col = rect.left; col < rect.right; ++col) {
        const uint16_t pixel = surface.row(row)[col];
        if (surface.colorKeyed() && pixel == surface.colorKey()) continue;
        screen[static_cast<size_t>(y + row - rect.top) * kScreenWidth + x + col - rect.left] =
            pixel;
      }
    }
    return screen;
  }

  void expectBlitAsSelect(int32_t x, int32_t y, const Surface& surface, const Rect& rect) {
    const std::vector<uint16_t> want = expected(x, y, surface, rect);
    ASSERT_EQ(layer.blit(x, y, &surface, &rect), kOk);
    const std::vector<uint16_t> got = shown();
    ASSERT_EQ(got.size(), want.size());
    if (got == want) return;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "screen pixel (" << i % kScreenWidth << ", " << i / kScreenWidth
                                 << ")";
    }
  }

  HeadlessPresenter presenter;
  PictureDecoder decoder;
  DisplayLayer layer{presenter, decoder};
};

struct KeyedCase {
  const char* name;
  std::vector<std::string> rows;
  char key;
  Rect rect;
  int32_t x;
  int32_t y;
};

TEST(KeyedBlit, CopiesWhatTheSelectCopies) {
  const std::vector<std::string> mixed = {
      "..aaaa..bb.c",  // runs inside and runs cut by the rectangle's edges
      "a.b.c.d.e.f.",  // one-pixel runs
      "............",  // an empty row
      "abcdefghijkl",  // a full row
      ".abcdefghijk",  // full but for the first pixel
      "abcdefghijk.",  // full but for the last pixel
  };
  const KeyedCase cases[] = {
      {"whole picture", mixed, '.', {0, 0, 12, 6}, 3, 2},
      {"runs cut on both sides", mixed, '.', {3, 0, 9, 6}, 100, 50},
      {"rectangle inside one run", mixed, '.', {3, 0, 5, 1}, 7, 7},
      {"rectangle of key only", mixed, '.', {0, 2, 12, 3}, 7, 7},
      {"one pixel wide", mixed, '.', {6, 0, 7, 6}, 0, 0},
      {"right and bottom edges of the screen", mixed, '.', {1, 1, 12, 6}, 629, 475},
      {"key that never occurs", mixed, 'z', {2, 0, 11, 6}, 40, 40},
      {"another letter as key", mixed, 'a', {0, 0, 12, 6}, 40, 40},
      {"all key", {"...", "...", "..."}, '.', {0, 0, 3, 3}, 1, 1},
      {"one pixel", {"a"}, '.', {0, 0, 1, 1}, 639, 479},
      {"alternating columns, odd start",
       {".a.a.a.a.a.a.a.a.a.a", "a.a.a.a.a.a.a.a.a.a."},
       '.',
       {5, 0, 18, 2},
       11,
       9},
  };
  for (const KeyedCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    std::unique_ptr<Surface> surface = screen.load(c.rows);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(surface->setColorKey(pixelOf(c.key)), kOk);
    screen.expectBlitAsSelect(c.x, c.y, *surface, c.rect);
  }
}

// The runs follow the pixels and the key: after a new key, after pixels
// written under a lock, and while still locked; so does whether a picture
// has a pixel of its key at all.
TEST(KeyedBlit, FollowsNewPixelsAndNewKey) {
  Screen screen;
  std::unique_ptr<Surface> surface = screen.load({"..aabb..", "ab....ba"});
  ASSERT_NE(surface, nullptr);
  const Rect all{0, 0, 8, 2};
  ASSERT_EQ(surface->setColorKey(pixelOf('.')), kOk);
  screen.expectBlitAsSelect(0, 0, *surface, all);
  ASSERT_EQ(surface->setColorKey(pixelOf('a')), kOk);
  screen.expectBlitAsSelect(10, 0, *surface, all);

  uint16_t* pixels = surface->lock();
  for (int i = 0; i < 16; i += 3) pixels[i] = pixelOf('a');
  pixels[7] = pixelOf('c');
  screen.expectBlitAsSelect(20, 0, *surface, all);
  surface->unlock();
  screen.expectBlitAsSelect(30, 0, *surface, all);

  // A keyed picture without a pixel of its key draws as an opaque one, until
  // one is written.
  std::unique_ptr<Surface> full = screen.load({"abcabcab", "bcabcabc"});
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(full->setColorKey(pixelOf('.')), kOk);
  screen.expectBlitAsSelect(40, 0, *full, all);
  full->lock()[9] = pixelOf('.');
  screen.expectBlitAsSelect(50, 0, *full, all);
  full->unlock();
  screen.expectBlitAsSelect(60, 0, *full, all);
  ASSERT_EQ(full->setColorKey(pixelOf('a')), kOk);
  screen.expectBlitAsSelect(70, 0, *full, all);
}

// Random pictures of few colours and random rectangles: runs of every length
// cut at every place, copied in every way a row can be copied; now and then
// an unkeyed picture, whose rows are copied whole.
TEST(KeyedBlit, MatchesTheSelectOnRandomPictures) {
  std::mt19937 random(13);
  Screen screen;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int32_t width = 1 + static_cast<int32_t>(random() % 100);
    const int32_t height = 1 + static_cast<int32_t>(random() % 6);
    const uint32_t colours = 2 + random() % 3;
    std::vector<std::string> rows(static_cast<size_t>(height));
    for (std::string& row : rows) {
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t pick = random() % colours;
        row.push_back(pick == 0 ? '.' : static_cast<char>('a' + pick - 1));
      }
    }
    std::unique_ptr<Surface> surface = screen.load(rows);
    ASSERT_NE(surface, nullptr);
    const uint32_t keying = random() % 5;
    if (keying != 0) {
      ASSERT_EQ(surface->setColorKey(pixelOf(keying == 1 ? 'a' : '.')), kOk);
    }
    Rect rect;
    rect.left = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
    rect.right = rect.left + 1 + static_cast<int32_t>(random() % (width - rect.left));
    rect.top = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
    rect.bottom = rect.top + 1 + static_cast<int32_t>(random() % (height - rect.top));
    const auto room = static_cast<uint32_t>(kScreenWidth - (rect.right - rect.left) + 1);
    screen.expectBlitAsSelect(static_cast<int32_t>(random() % room),
                              static_cast<int32_t>(random() % 470), *surface, rect);
  }
}

// An unkeyed picture's rows are copied whole, in ways that depend on the width:
// every width from one pixel to past the longest short copy.
TEST(OpaqueBlit, CopiesRowsOfEveryWidth) {
  std::mt19937 random(7);
  std::vector<std::string> rows(3);
  for (std::string& row : rows) {
    for (int x = 0; x < 140; ++x) row.push_back(static_cast<char>('a' + random() % 20));
  }
  Screen screen;
  std::unique_ptr<Surface> surface = screen.load(rows);
  ASSERT_NE(surface, nullptr);
  for (int32_t width = 1; width <= 130; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    screen.expectBlitAsSelect(width % 7, width * 3, *surface, Rect{5, 0, 5 + width, 3});
  }
}

}  // namespace
}  // namespace vel
