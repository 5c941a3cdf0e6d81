// vel-make-placeholders DIR
//
// Writes the game's placeholder pictures (DIR/Graphics/*.bmp) and sound effects
// (DIR/Sounds/*.wav). Everything is drawn and synthesised from code with fixed
// seeds, so a rebuild writes the same bytes. The pictures only have to be legible:
// every sprite frame shows its index, its facing and its pose, and every scenery
// picture a recognisable silhouette.
//
// Rules every picture follows, because of how the game shows them:
// - Pure black (0,0,0) is the transparent colour key.
// - In 16-bit display modes a colour whose channels all fall below 8 turns into
//   black, and so into a hole. Every opaque colour therefore keeps each channel at
//   8 or above; rgb() enforces that and checkPicture() verifies it.
// - Hard edges only: a blended edge pixel would become a dark fringe.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// Colours

struct Rgb {
  // All zero is the colour key kClear, so a default-constructed Rgb is transparent.
  uint8_t r = 0, g = 0, b = 0;
  // The defaulted comparison checks all three channels; every "is this pixel transparent" test
  // relies on it.
  bool operator==(const Rgb&) const = default;
};

constexpr Rgb kClear{0, 0, 0};
// The lowest channel value an opaque colour may have. rgb() clamps to it and checkPicture()
// rejects anything below it.
constexpr int kDarkest = 8;

// Rounds to the nearest integer, then clamps to [kDarkest, 255]. For example, 3.2 becomes 8, -5
// also becomes 8, and 300 becomes 255, so no computed colour can land on the black key.
constexpr uint8_t channel(double v) {
  return static_cast<uint8_t>(std::clamp(static_cast<int>(v + 0.5), kDarkest, 255));
}

// An opaque colour: never darker than kDarkest in any channel.
constexpr Rgb rgb(double r, double g, double b) {
  return {channel(r), channel(g), channel(b)};
}

// Scales every channel by f and passes the result back through rgb(), so brightening saturates
// instead of wrapping. kWhite times 1.15 gives 255 in each channel rather than an overflowed byte.
constexpr Rgb shade(Rgb c, double f) {
  return rgb(c.r * f, c.g * f, c.b * f);
}

// Linear blend: t = 0 gives a and t = 1 gives b. The channel differences are computed in int, so
// they may be negative, and the result is clamped by rgb(), so a blend towards black still stays
// at 8 or above.
constexpr Rgb mix(Rgb a, Rgb b, double t) {
  return rgb(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}

constexpr Rgb kInk = rgb(16, 16, 28);        // outlines, pupils, mouths
constexpr Rgb kWhite = rgb(240, 240, 236);   // eyes, teeth, stripes
constexpr Rgb kEggGreen = rgb(70, 200, 70);  // the eggs, everywhere they appear

// ---------------------------------------------------------------------------
// Deterministic random numbers (xorshift32), one fixed seed per picture or sound.

class Rng {
 public:
  // Xorshift maps a zero state to zero forever, so a zero seed is replaced by a fixed non-zero
  // one.
  explicit Rng(uint32_t seed) : state_(seed != 0 ? seed : 0x9e3779b9u) {}
  // Three shift-and-xor steps on the 32-bit state; the new state is also the output, so every draw
  // depends on every draw before it.
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Takes the top 24 bits and divides by 2^24, so every result is an exact multiple of 1/16777216
  // and can never reach 1.
  double unit() { return (next() >> 8) * (1.0 / 16777216.0); }  // [0, 1)
  // Half-open like unit(): `lo` can come out, `hi` cannot.
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // Inclusive at both ends: between(-6, 6) picks one of 13 values by the remainder of a raw draw.
  // `hi` must not be below `lo`.
  int between(int lo, int hi) { return lo + static_cast<int>(next() % (hi - lo + 1)); }

 private:
  uint32_t state_;
};

// ---------------------------------------------------------------------------
// Pictures

struct Pt {
  // Pixel coordinates in double. Pixel (i, j) has its centre at (i + 0.5, j + 0.5), which is where
  // every shape test below samples.
  double x, y;
};

// A w x h grid of Rgb in row-major order, fully transparent unless a fill colour is given. Every
// drawing call ends in set(), which drops pixels outside the picture, so shapes may overhang the
// edges freely.
class Image {
 public:
  Image(int w, int h, Rgb fill = kClear) : w_(w), h_(h), px_(static_cast<size_t>(w) * h, fill) {}

  int width() const { return w_; }
  int height() const { return h_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  // at() does no bounds check, so callers must keep (x, y) inside; clear() below checks first.
  Rgb at(int x, int y) const { return px_[index(x, y)]; }
  // Anything outside the picture counts as transparent. This lets outline() and belly() probe past
  // the edges without checks of their own.
  bool clear(int x, int y) const { return !inside(x, y) || at(x, y) == kClear; }
  // A write outside the picture is silently ignored, not an error.
  void set(int x, int y, Rgb c) {
    if (inside(x, y)) px_[index(x, y)] = c;
  }

  // Covers columns x to x + w - 1 and rows y to y + h - 1. A zero or negative size draws nothing,
  // and any part outside the picture is dropped by set().
  void fillRect(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) set(i, j, c);
  }

  // A one-pixel frame on all four edges; the four corners are written twice.
  void border(Rgb c) {
    for (int i = 0; i < w_; ++i) set(i, 0, c), set(i, h_ - 1, c);
    for (int j = 0; j < h_; ++j) set(0, j, c), set(w_ - 1, j, c);
  }

  // Every pixel whose centre satisfies the test, inside a bounding box.
  template <class Test>
  void fillWhere(double x0, double y0, double x1, double y1, Rgb c, Test test) {
    // The bounding box is clipped to the picture with floor and ceil, so any pixel the box touches
    // gets tested. For example, x0 = -3.2 gives column 0, and x1 = 70.1 on a 64-wide picture gives
    // column 63.
    const int i0 = std::max(0, static_cast<int>(std::floor(x0)));
    const int j0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int i1 = std::min(w_ - 1, static_cast<int>(std::ceil(x1)));
    const int j1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1)));
    // The test receives pixel centres, not corners, so a shape's edge falls where it covers half a
    // pixel.
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i)
        if (test(i + 0.5, j + 0.5)) set(i, j, c);
  }

  // Sets a pixel when its centre satisfies ((x - cx) / rx)^2 + ((y - cy) / ry)^2 <= 1, which gives
  // a filled axis-aligned ellipse.
  void ellipse(double cx, double cy, double rx, double ry, Rgb c) {
    fillWhere(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](double x, double y) {
      const double u = (x - cx) / rx, v = (y - cy) / ry;
      return u * u + v * v <= 1.0;
    });
  }
  void disc(double cx, double cy, double r, Rgb c) { ellipse(cx, cy, r, r, c); }

  // A stroke with round ends: every pixel within width/2 of the segment.
  void line(Pt a, Pt b, double width, Rgb c) {
    // A width-1 line gets radius 0.72 rather than 0.5.
    const double r = std::max(width / 2, 0.72);  // thin diagonals stay connected
    // len2 is the squared segment length; the test below works in squared distances, so no square
    // root is needed.
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    fillWhere(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
              std::max(a.y, b.y) + r, c, [&](double x, double y) {
                // t is the pixel centre's projection onto the segment, as a fraction of its
                // length. A zero-length segment uses t = 0 and so draws a disc around `a`.
                double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
                // Clamping t to [0, 1] measures distance to the nearer endpoint past either end,
                // which is what rounds the ends off.
                t = std::clamp(t, 0.0, 1.0);
                const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
                return ex * ex + ey * ey <= r * r;
              });
  }

  // A polyline whose width runs from w0 at its first point to w1 at its last.
  void stroke(const std::vector<Pt>& pts, double w0, double w1, Rgb c) {
    // Each segment takes the width at its starting point's place in the list. With 4 points, w0 =
    // 8 and w1 = 2, the three segments are 8, 5 and 2 wide. With exactly two points the only
    // segment uses w0, and fewer than two draw nothing.
    for (size_t i = 1; i < pts.size(); ++i) {
      const double t = pts.size() > 2 ? (i - 1.0) / (pts.size() - 2.0) : 0.0;
      line(pts[i - 1], pts[i], w0 + (w1 - w0) * t, c);
    }
  }

  // Even-odd scanline fill, sampled at pixel centres.
  void polygon(const std::vector<Pt>& pts, Rgb c) {
    // The scanned rows span the vertices' y range, clipped to the picture.
    double y0 = 1e9, y1 = -1e9;
    for (const Pt& p : pts) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    const int j0 = std::max(0, static_cast<int>(std::floor(y0)));
    const int j1 = std::min(h_ - 1, static_cast<int>(std::ceil(y1)));
    std::vector<double> xs;
    for (int j = j0; j <= j1; ++j) {
      // Each row is sampled once, at the height of its pixel centres.
      const double y = j + 0.5;
      xs.clear();
      for (size_t i = 0; i < pts.size(); ++i) {
        const Pt& a = pts[i];
        const Pt& b = pts[(i + 1) % pts.size()];
        // An edge counts only when its ends lie on opposite sides of the sample height, with "at
        // or above" on one side. A vertex exactly on the line is therefore counted once, and a
        // horizontal edge never, which also avoids dividing by a zero height. The crossing's x is
        // linearly interpolated along the edge.
        if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      // Sorted crossings pair up as inside spans, which gives the even-odd rule: overlapping loops
      // of one polygon cancel out.
      std::sort(xs.begin(), xs.end());
      // Crossings pair as (0, 1), (2, 3) and so on. With crossings at 10.2 and 13.6, columns 10 to
      // 14 are tried and 10 to 13 are set, since their centres 10.5 to 13.5 lie inside while 14.5
      // does not. An odd count leaves the last crossing unpaired.
      for (size_t k = 0; k + 1 < xs.size(); k += 2)
        for (int i = std::max(0, static_cast<int>(std::floor(xs[k])));
             i <= std::min(w_ - 1, static_cast<int>(std::ceil(xs[k + 1]))); ++i)
          if (i + 0.5 >= xs[k] && i + 0.5 <= xs[k + 1]) set(i, j, c);
    }
  }

  // Copies the opaque pixels of src, each as a k x k block, with src's top-left at (x, y).
  void paste(const Image& src, int x, int y, int k = 1) {
    // Transparent source pixels leave the destination untouched, so pastes layer over what is
    // there. With k = 2, as the title uses for the clown fish, a 64 x 64 frame covers 128 x 128.
    for (int j = 0; j < src.h_; ++j)
      for (int i = 0; i < src.w_; ++i)
        if (!(src.at(i, j) == kClear)) fillRect(x + i * k, y + j * k, k, k, src.at(i, j));
  }

  // A left-right mirror into a fresh transparent image. The sheets use it to turn left-facing
  // frames into right-facing ones.
  Image mirrored() const {
    Image out(w_, h_);
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i) out.set(w_ - 1 - i, j, at(i, j));
    return out;
  }
  // A top-bottom flip, not a rotation: a left-facing fish still faces left, but lies belly up.
  Image flipped() const {
    Image out(w_, h_);
    for (int j = 0; j < h_; ++j)
      for (int i = 0; i < w_; ++i) out.set(i, h_ - 1 - j, at(i, j));
    return out;
  }

  // Maps every opaque pixel through f.
  void recolour(const std::function<Rgb(Rgb)>& f) {
    // Transparent pixels are skipped, so the colour key survives any mapping, and f never sees
    // black.
    for (Rgb& p : px_)
      if (!(p == kClear)) p = f(p);
  }

  // Rings every opaque shape with `width` pixels of c, so it reads on any background.
  void outline(Rgb c, int width = 1) {
    // Each pass paints, in c, every transparent pixel that has an opaque neighbour, diagonals
    // included. A pass reads the old pixels and writes into a copy, so one pass grows the ring by
    // exactly one pixel; `width` passes give a ring `width` pixels thick. Outside the picture
    // counts as transparent, so a shape touching the border gets no ring on that side.
    for (int pass = 0; pass < width; ++pass) {
      std::vector<Rgb> next = px_;
      for (int j = 0; j < h_; ++j)
        for (int i = 0; i < w_; ++i) {
          if (!clear(i, j)) continue;
          bool near = false;
          for (int dj = -1; dj <= 1 && !near; ++dj)
            for (int di = -1; di <= 1 && !near; ++di) near = !clear(i + di, j + dj);
          if (near) next[index(i, j)] = c;
        }
      px_ = std::move(next);
    }
  }

 private:
  // Row-major offset, computed in size_t.
  size_t index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }

  int w_, h_;
  std::vector<Rgb> px_;
};

// ---------------------------------------------------------------------------
// The built-in 5 x 7 font. It serves the font sheet, the frame numbers on the
// sprites and the title. The game spells a-umlaut, o-umlaut, u-umlaut and sharp s
// as '<', '=', '>' and '&', so those characters hold these letters' glyphs.

struct Glyph {
  // Seven rows of five characters each, '#' for ink and '.' for none, read by drawText() from
  // top-left.
  char c;
  std::array<const char*, 7> rows;
};

// clang-format off
constexpr Glyph kGlyphs[] = {
  {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
  {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
  {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
  {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
  {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
  {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
  {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
  {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
  {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
  {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
  {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
  {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
  {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", "....."}},
  {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
  {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
  {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
  {';', {".....", ".##..", ".##..", ".....", ".##..", "..#..", ".#..."}},
  {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
  {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
  {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
  {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
  {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
  {'@', {".###.", "#...#", "....#", ".##.#", "#.#.#", "#.#.#", ".###."}},
  {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###."}},
  {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###."}},
  {'{', {"...##", "..#..", "..#..", ".#...", "..#..", "..#..", "...##"}},
  {'}', {"##...", "..#..", "..#..", "...#.", "..#..", "..#..", "##..."}},
  {'~', {".....", ".....", ".#...", "#.#.#", "...#.", ".....", "....."}},
  {'|', {"..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
  {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
  {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
  {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
  {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
  {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
  {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
  {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
  {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
  {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
  {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
  {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
  {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
  {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
  {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
  {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
  {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
  {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
  {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
  {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
  {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
  {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
  {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
  {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
  {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
  {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
  {'Y', {"#...#", "#...#", "#...#", ".#.#.", "..#..", "..#..", "..#.."}},
  {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
  {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."}},
  {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
  {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
  {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
  {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."}},
  {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
  {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
  {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
  {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
  {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
  {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
  {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
  {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."}},
  {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
  {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
  {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
  {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
  {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
  {'p', {".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
  {'q', {".....", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
  {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
  {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
  {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
  {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
  {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
  {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
  {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
  {'y', {".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
  {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
  {'<', {".#.#.", ".....", ".###.", "....#", ".####", "#...#", ".####"}},  // a-umlaut
  {'=', {".#.#.", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},  // o-umlaut
  {'>', {".#.#.", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},  // u-umlaut
  {'&', {".##..", "#..#.", "#..#.", "#.#..", "#..#.", "#...#", "#.##."}},  // sharp s
};
// clang-format on

constexpr int kGlyphW = 5, kGlyphH = 7;

// A linear scan through kGlyphs; it returns nullptr for any character without a glyph, space
// included.
const Glyph* findGlyph(char c) {
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// Draws text with the top-left of its first glyph's ink box at (x, y): each glyph
// pixel a k x k block, glyphs advanced by 6k, the fill graded from `top` to
// `bottom` over the glyph height, with an outline `ring` pixels wide.
void drawText(Image& img, int x, int y, std::string_view text, int k, Rgb top, Rgb bottom,
              Rgb outlineColour, int ring) {
  // The text is first drawn into its own transparent scratch image, sized to 6k pixels per
  // character plus `ring` on every side. That way outline() rings only the letters and not
  // whatever is already in img.
  Image ink(static_cast<int>(text.size()) * 6 * k + 2 * ring, kGlyphH * k + 2 * ring);
  for (size_t n = 0; n < text.size(); ++n) {
    const Glyph* g = findGlyph(text[n]);
    // A character with no glyph leaves a blank advance of 6k pixels instead of stopping the text.
    if (g == nullptr) continue;
    for (int row = 0; row < kGlyphH; ++row)
      for (int col = 0; col < kGlyphW; ++col)
        if (g->rows[row][col] == '#')
          ink.fillRect(ring + (static_cast<int>(n) * 6 + col) * k, ring + row * k, k, k,
                       mix(top, bottom, row / (kGlyphH - 1.0)));
  }
  // The outline is added in the scratch image, and the paste is shifted back by `ring`, so the
  // first glyph's ink box still starts at (x, y).
  ink.outline(outlineColour, ring);
  img.paste(ink, x - ring, y - ring);
}

// The frame number in a sprite frame's top-left corner, so animation is visible.
void markFrame(Image& frame, int index, Rgb c) {
  // Digits at scale 1 with a one-pixel ring, starting 3 pixels in, so they clear the border that
  // sheet() draws on the frame's outermost pixels.
  drawText(frame, 3, 3, std::to_string(index), 1, c, c, kInk, 1);
}

// ---------------------------------------------------------------------------
// Sprite sheets

// Lays frames side by side, each framed by a 1-pixel border and numbered.
Image sheet(int frameW, int frameH, int frames, Rgb borderColour,
            const std::function<Image(int)>& drawFrame) {
  // Frame i lands at x = i * frameW, so the sheet is frames * frameW wide: 33 frames of 64 make
  // the 2112-pixel player sheet.
  Image out(frameW * frames, frameH);
  for (int i = 0; i < frames; ++i) {
    Image f = drawFrame(i);
    // The border goes onto the frame's own outer pixels, over anything drawn there.
    f.border(borderColour);
    // The number is the border colour blended 60% towards white, so it differs from sheet to sheet
    // but stays light.
    markFrame(f, i, mix(borderColour, kWhite, 0.6));
    out.paste(f, i * frameW, 0);
  }
  return out;
}

// Shades the belly: the part of an ellipse below `from` (in radii), where it is drawn.
void belly(Image& f, double cx, double cy, double rx, double ry, double from, Rgb c) {
  // Only the lower half of the box is searched. `from` is in radii below the centre: with cy = 32,
  // ry = 17 and from = 0.35, shading starts below y of about 38.
  f.fillWhere(cx - rx, cy, cx + rx, cy + ry, c, [&](double x, double y) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    // Only pixels that are already opaque are recoloured, so the belly never spills onto
    // transparent ground. Truncating a sampled centre gives back the pixel's own column and row.
    return u * u + v * v <= 1.0 && v > from && !f.clear(static_cast<int>(x), static_cast<int>(y));
  });
}

// A white disc with a pupil shifted by 0.35 r towards lookX. The default -1 looks left, the way
// unmirrored fish frames face. The pupil radius never drops below one pixel.
void eye(Image& f, double x, double y, double r, double lookX = -1) {
  f.disc(x, y, r, kWhite);
  f.disc(x + lookX * r * 0.35, y, std::max(1.0, r * 0.5), kInk);
}

// Two crossing diagonals form an X across a square of half-width r; the dazed clown fish uses it
// instead of eye().
void crossEye(Image& f, double x, double y, double r) {
  f.line({x - r, y - r}, {x + r, y + r}, 1.4, kInk);
  f.line({x - r, y + r}, {x + r, y - r}, 1.4, kInk);
}

constexpr double kWag[4] = {0, 3, 0, -3};  // tail swing over the four animation steps

enum class Pattern { kPlain, kBand, kSpots, kStripe, kBackLine };

// rx and ry are the body ellipse's radii. The `pattern` colour is used only by kinds other than
// kPlain.
struct FishLook {
  Rgb body, belly, fin, pattern;
  double rx, ry;
  Pattern kind;
};

// A fish facing left in a 64 x 64 frame; phase 0..3 swings tail and fins.
Image fishFrame(const FishLook& look, int phase) {
  Image f(64, 64);
  const double rx = look.rx, ry = look.ry;
  // The body centre moves left by 0.3 pixel for each pixel of rx beyond 18, to leave room for the
  // tail in the 64-wide frame. rx = 22 gives cx = 24.8, and rx = 16 gives 26.6.
  const double cx = 32 - 6 - (rx - 18) * 0.3, cy = 32;
  const double wag = kWag[phase];
  const double tx = cx + rx - 3;  // where the tail starts
  // Tail and fins are drawn before the body, so the body ellipse covers their roots. Only the
  // tail's three outer points move with the wag.
  f.polygon({{tx, cy - 2},
             {tx + 14, cy - 10 - ry * 0.2 + wag},
             {tx + 9, cy + wag},
             {tx + 14, cy + 10 + ry * 0.2 + wag},
             {tx, cy + 2}},
            look.fin);
  // The dorsal fin is a triangle rising about 7 pixels above the top of the body.
  f.polygon({{cx - rx * 0.45, cy - ry + 3},
             {cx + rx * 0.05, cy - ry - 7},
             {cx + rx * 0.6, cy - ry * 0.6}},
            look.fin);
  // A small fin under the rear half of the belly.
  f.polygon(
      {{cx + rx * 0.1, cy + ry - 2}, {cx + rx * 0.35, cy + ry + 5}, {cx + rx * 0.6, cy + ry * 0.6}},
      look.fin);
  f.ellipse(cx, cy, rx, ry, look.body);
  // belly() only touches pixels already set, so it shades the body without reaching under the fins
  // outside it.
  belly(f, cx, cy, rx, ry, 0.35, look.belly);
  // Patterns stay within 0.92 of the body ellipse, so a rim of body colour always separates them
  // from the outline.
  const auto inBody = [&](double x, double y) {
    const double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 0.92;
  };
  switch (look.kind) {
    case Pattern::kPlain:
      break;
    case Pattern::kBand:  // a dark band through the eye and one across the middle
      // Two vertical bars: one centred halfway to the front tip, about 5 pixels wide, and one
      // through the body centre, about 7 wide.
      f.fillWhere(cx - rx, cy - ry, cx + rx, cy + ry, look.pattern, [&](double x, double y) {
        return inBody(x, y) && (std::abs(x - (cx - rx * 0.5)) < 2.5 || std::abs(x - cx) < 3.5);
      });
      break;
    case Pattern::kSpots:
      // Five spots, 0.16 rx apart, alternately higher and lower by i % 2 to form a zig-zag along
      // the flank.
      for (int i = 0; i < 5; ++i)
        f.disc(cx - rx * 0.1 + i * rx * 0.16, cy - ry * 0.3 + (i % 2) * ry * 0.4, 1.8,
               look.pattern);
      break;
    case Pattern::kStripe:  // a stripe from eye to tail
      // A band 4 pixels high along the middle line, starting at cx - 0.4 rx, which is just behind
      // the eye at cx - 0.6 rx.
      f.fillWhere(cx - rx, cy - 2, cx + rx, cy + 2, look.pattern,
                  [&](double x, double y) { return inBody(x, y) && x > cx - rx * 0.4; });
      break;
    case Pattern::kBackLine:  // dark back, silver flank
      // Only pixels above cy - 0.3 ry are painted, so the flank below keeps the body colour.
      f.fillWhere(cx - rx, cy - ry, cx + rx, cy, look.pattern,
                  [&](double x, double y) { return inBody(x, y) && y < cy - ry * 0.3; });
      break;
  }
  // Pectoral fin, flapping with the tail.
  f.polygon(
      {{cx - rx * 0.25, cy + 1}, {cx + 2, cy + 4 - wag}, {cx - rx * 0.25 + 8, cy + 6 + wag * 0.5}},
      shade(look.fin, 0.8));
  // The eye radius is 0.28 ry clamped to [2.2, 3.5]. The yellow fish (ry 17) is capped at 3.5, and
  // the flat sardine (ry 7) is raised to 2.2.
  eye(f, cx - rx * 0.6, cy - ry * 0.25, std::clamp(ry * 0.28, 2.2, 3.5));
  f.line({cx - rx + 1, cy + ry * 0.25}, {cx - rx + 4, cy + ry * 0.25}, 1, kInk);  // mouth
  // The outline comes last, after every part, so one ring wraps the whole silhouette, fins
  // included.
  f.outline(kInk);
  return f;
}

// Shared by the GelbFisch.bmp sheet and the title picture, so both show the same fish.
constexpr FishLook kYellowFish{
    rgb(250, 222, 40), rgb(255, 240, 140), rgb(240, 180, 30), rgb(60, 50, 30), 16, 17,
    Pattern::kBand};

// i % 4 picks the wag phase, so frames 0 to 3 and 4 to 7 are the same four poses, facing opposite
// ways.
Image fishSheet(const FishLook& look, Rgb borderColour) {
  return sheet(64, 64, 8, borderColour, [&](int i) {
    Image f = fishFrame(look, i % 4);
    return i < 4 ? f : f.mirrored();  // frames 4..7 swim right
  });
}

Image turtleSheet() {
  const Rgb shell = rgb(110, 140, 60), plates = rgb(70, 95, 40), skin = rgb(150, 200, 120);
  return sheet(64, 64, 8, rgb(80, 120, 60), [&](int i) {
    const int phase = i % 4;
    // Flippers swing 1.6 times the tail wag, up to 4.8 pixels.
    const double flap = kWag[phase] * 1.6;
    Image f(64, 64);
    // Flippers behind the shell: front pair sweeping, back pair small.
    f.polygon({{24, 34}, {10 + flap, 50 - flap}, {18 + flap, 52}, {32, 40}}, skin);
    // The far flipper moves opposite to the near one (minus flap) and is darker, which gives
    // depth.
    f.polygon({{26, 28}, {12 - flap, 14 + flap}, {20 - flap, 12}, {34, 24}}, shade(skin, 0.8));
    f.polygon({{44, 38}, {52, 48 + flap * 0.5}, {56, 44}, {48, 36}}, skin);
    f.polygon({{48, 32}, {58, 33}, {48, 35}}, skin);  // tail
    f.ellipse(12, 31, 7, 6, skin);                    // head
    // Three nested ellipses alternating shell and plate colour form a ring of plates, which the
    // two crossed lines then split.
    f.ellipse(34, 32, 17, 12, shell);
    f.ellipse(34, 32, 13, 8, plates);
    f.ellipse(34, 32, 9, 5, shell);
    f.line({34, 22}, {34, 42}, 1.5, plates);
    f.line({22, 32}, {46, 32}, 1.5, plates);
    eye(f, 10, 29, 2.2);
    f.line({6, 34}, {9, 34}, 1, kInk);
    f.outline(kInk);
    // Mirrored after outlining, so both facings carry identical rings.
    return i < 4 ? f : f.mirrored();
  });
}

Image sharkSheet() {
  const Rgb body = rgb(120, 132, 155), light = rgb(220, 226, 232), fin = rgb(96, 106, 128);
  return sheet(128, 64, 8, rgb(90, 100, 120), [&](int i) {
    // Twice the shared wag, so the shark's tail swings up to 6 pixels.
    const double wag = kWag[i % 4] * 2;
    Image f(128, 64);
    f.polygon({{104, 33}, {123, 10 + wag}, {116, 33 + wag * 0.3}, {123, 56 + wag}}, fin);  // tail
    f.polygon({{48, 22}, {62, 5}, {74, 23}}, fin);                                         // dorsal
    f.polygon({{40, 40}, {56 - wag, 57}, {60, 41}}, fin);  // pectoral
    f.polygon({{88, 28}, {94, 22}, {96, 29}}, fin);
    // The body outline runs from the snout at x = 4 along the back to the tail root at x = 108,
    // and back along the belly.
    const std::vector<Pt> profile = {{4, 33},   {12, 25},  {38, 20}, {78, 22}, {100, 29}, {108, 31},
                                     {108, 35}, {100, 37}, {74, 44}, {40, 45}, {14, 41}};
    f.polygon(profile, body);
    // The pale underside goes only onto pixels already opaque. Its upper edge drops slightly along
    // the body, from about y 35.1 at the snout to y 37 near x 98.
    f.fillWhere(6, 35, 100, 46, light, [&](double x, double y) {
      return !f.clear(static_cast<int>(x), static_cast<int>(y)) && y > 36 + (x - 50) * 0.02 &&
             x < 98;
    });
    // Three short slanted gill slits, 3 pixels apart, in a darker body colour.
    for (int g = 0; g < 3; ++g) f.line({30.0 + g * 3, 28}, {28.0 + g * 3, 36}, 1, shade(body, 0.6));
    eye(f, 17, 28, 2.4);
    // Open mouth with teeth.
    f.polygon({{8, 37}, {26, 37}, {22, 42}, {12, 41}}, kInk);
    for (int t = 0; t < 4; ++t)
      f.polygon({{11.0 + t * 4, 37}, {14.0 + t * 4, 37}, {12.5 + t * 4, 40}}, kWhite);
    f.outline(kInk);
    return i < 4 ? f : f.mirrored();
  });
}

// The crab faces the viewer; its claws snap and its legs step over four frames.
Image crabSheet() {
  // Four frames only, with no mirrored half, because the crab is drawn facing the viewer.
  const Rgb shell = rgb(230, 96, 40), claw = rgb(245, 130, 60), leg = rgb(200, 80, 36);
  return sheet(128, 64, 4, rgb(170, 70, 30), [&](int i) {
    Image f(128, 64);
    for (int side = -1; side <= 1; side += 2) {
      const int p = side < 0 ? i : (i + 2) % 4;  // the two sides move in counter-step
      const double step = kWag[p];
      for (int l = 0; l < 3; ++l) {
        // Neighbouring legs lift in opposite directions. Their hips sit 7 pixels apart, starting
        // 10 pixels from the centre line.
        const double bx = 64 + side * (10 + l * 7), lift = (l % 2 == 0 ? step : -step);
        const Pt knee{64 + side * (30 + l * 8.0), 40 - 4 + lift};
        // The foot's y is 60 plus the lift only when the lift is upward, so raised feet leave the
        // ground and no foot ever goes below row 60.
        f.stroke({{bx, 44}, knee, {64 + side * (34 + l * 9.0), 60 + std::min(0.0, lift)}}, 4, 3,
                 leg);
      }
      // Arm and claw; the notch opens and closes.
      const double cxw = 64 + side * 44.0, cyw = 18;
      // Each arm runs from the body up to the claw's lower edge and tapers from 5 to 4 pixels.
      f.stroke({{64 + side * 22.0, 38}, {64 + side * 36.0, 28}, {cxw, cyw + 6}}, 5, 4, leg);
      f.ellipse(cxw, cyw, 9, 8, claw);
      // The notch opening over the four phases is 3.5, 2.5, 3.5 and 1.5 for p = 0, 1, 2, 3.
      const double open = 1.5 + 2.0 * (p % 2 == 0 ? 1 : 0) + (p == 1 ? 1 : 0);
      // The notch is cut by painting kClear over the claw. The final outline then rings its inner
      // edges like any other shape edge.
      f.polygon(
          {{cxw, cyw}, {cxw + side * 10, cyw - open * 2.5}, {cxw + side * 10, cyw + open * 1.2}},
          kClear);
    }
    // The two eye stalks, drawn before the shell and the eyes, so both cover their ends.
    f.line({58, 30}, {56, 18}, 2, leg);
    f.line({70, 30}, {72, 18}, 2, leg);
    // The shell comes after the legs and arms, so it hides their roots.
    f.ellipse(64, 40, 28, 13, shell);
    belly(f, 64, 40, 28, 13, 0.4, shade(shell, 0.8));
    f.disc(56, 35, 2, rgb(255, 170, 110));
    f.disc(70, 34, 2.5, rgb(255, 170, 110));
    eye(f, 56, 16, 3, 0);
    eye(f, 72, 16, 3, 0);
    f.line({58, 46}, {70, 46}, 1.2, kInk);
    f.outline(kInk);
    return f;
  });
}

Image octopusSheet() {
  const Rgb skin = rgb(200, 72, 130), dark = rgb(150, 48, 96), spot = rgb(240, 140, 190);
  return sheet(128, 128, 4, rgb(150, 60, 110), [&](int i) {
    Image f(128, 128);
    for (int pass = 0; pass < 2; ++pass) {  // back arms first, darker
      for (int a = pass; a < 8; a += 2) {
        // Arm bases sit 6.9 pixels apart from x = 40, and `spread` fans the tips outward by up to
        // 24.5 pixels on either side.
        const double x0 = 40 + a * 6.9, spread = (a - 3.5) * 7;
        std::vector<Pt> pts;
        for (int s = 0; s <= 12; ++s) {
          const double t = s / 12.0;
          // The wave's phase moves a quarter turn per frame (i * pi / 2), so four frames make one
          // loop. Its amplitude grows with t, so the arm roots stay put while the tips swing most.
          pts.push_back({x0 + spread * t + 7 * t * std::sin(t * 5 + i * kPi / 2 + a), 64 + 56 * t});
        }
        // Arms taper from 8 pixels at the body to 2.5 at the tip.
        f.stroke(pts, 8, 2.5, pass == 0 ? dark : skin);
      }
    }
    f.ellipse(64, 42, 28, 32, skin);
    f.disc(52, 22, 4, spot);
    f.disc(70, 16, 3, spot);
    f.disc(78, 30, 3.5, spot);
    eye(f, 52, 52, 6, 0);
    eye(f, 76, 52, 6, 0);
    f.fillRect(48, 51, 9, 2, kInk);  // the octopus' slit pupils
    f.fillRect(72, 51, 9, 2, kInk);
    f.outline(kInk);
    return f;
  });
}

// A squid's pose follows the player: 0 looks left, 1 is alarmed (player close),
// 2 looks right, 3 has spent its ink (pale, eyes shut, arms limp).
Image squidSheet(Rgb body, Rgb borderColour) {
  return sheet(128, 128, 4, borderColour, [&](int pose) {
    Image f(128, 128);
    // The spent pose is pale: the body colour blended 55% towards grey.
    const Rgb skin = pose == 3 ? mix(body, rgb(200, 200, 200), 0.55) : body;
    const Rgb arm = shade(skin, 0.82);
    // Poses 0 and 2 lean every arm 14 pixels towards the side they look at, more towards the tip.
    const double lean = pose == 0 ? -14 : pose == 2 ? 14 : 0;
    for (int a = 0; a < 8; ++a) {
      const double x0 = 50 + a * 4, t0 = (a - 3.5) / 3.5;
      // How far the arms fan out by pose: widest when alarmed (26), almost closed when spent (4),
      // and 12 otherwise. Spent arms are also shorter.
      const double spread = pose == 1 ? t0 * 26 : pose == 3 ? t0 * 4 : t0 * 12;
      const double len = pose == 3 ? 34 : 40;
      f.stroke({{x0, 76},
                {x0 + spread * 0.5 + lean * 0.4, 76 + len * 0.5},
                {x0 + spread + lean, 76 + len}},
               5, 2.5, arm);
    }
    for (int side = -1; side <= 1; side += 2) {  // the two long tentacles with clubs
      const double end = pose == 3 ? 112 : 118;
      // Alarmed squids throw their club tips 34 pixels out instead of 10.
      const Pt tip{64 + side * (pose == 1 ? 34.0 : 10.0) + lean, end};
      f.stroke({{64 + side * 6.0, 78}, {64 + side * 8.0 + lean * 0.5, 98}, tip}, 3, 2, arm);
      f.ellipse(tip.x, tip.y + 2, 4, 5, arm);
    }
    // The fin pentagon goes first, so the mantle drawn next covers its lower half.
    f.polygon({{64, 4}, {86, 22}, {78, 34}, {50, 34}, {42, 22}}, shade(skin, 0.85));  // fins
    f.ellipse(64, 44, 16, 34, skin);
    f.ellipse(64, 72, 17, 9, skin);
    // A lighter stripe down the mantle, with the shade factor above 1 brightening it.
    f.line({60, 18}, {60, 58}, 2, shade(skin, 1.15));
    // The spent pose gets closed eyes as two short ink lines in place of eye().
    if (pose == 3) {
      f.line({52, 70}, {59, 70}, 1.6, kInk);
      f.line({69, 70}, {76, 70}, 1.6, kInk);
    } else {
      // Alarmed eyes are a pixel larger and look straight ahead; the other poses look the way they
      // lean.
      const double r = pose == 1 ? 6 : 5, look = pose == 0 ? -1 : pose == 2 ? 1 : 0;
      eye(f, 56, 70, r, look);
      eye(f, 72, 70, r, look);
    }
    f.outline(kInk);
    return f;
  });
}

// ---------------------------------------------------------------------------
// The player: an orange clown fish with white bands, 33 frames.

constexpr Rgb kClownOrange = rgb(255, 128, 24);

// Built with designated initialisers in playerFrame(), so the fields must stay in this order.
struct ClownPose {
  int phase = 0;
  double cy = 32;
  bool dazed = false;  // crosses for eyes
  bool dorsal = true;  // lying on its back there is no room for the back fin
};

// Draws a left-facing fish without an outline, so callers can add the egg or flip the fish first
// and then ring the whole result once.
void drawClownfish(Image& f, const ClownPose& p) {
  const double cx = 30, cy = p.cy, rx = 19, ry = 13, wag = kWag[p.phase];
  const Rgb fin = rgb(250, 150, 40), edge = rgb(40, 24, 16);
  f.polygon({{cx + rx - 3, cy - 2},
             {cx + rx + 12, cy - 11 + wag},
             {cx + rx + 9, cy + wag},
             {cx + rx + 12, cy + 11 + wag},
             {cx + rx - 3, cy + 2}},
            fin);
  if (p.dorsal) {
    f.polygon({{cx - 8, cy - ry + 3},
               {cx - 2, cy - ry - 6},
               {cx + 6, cy - ry - 5},
               {cx + 14, cy - ry * 0.5}},
              fin);
  }
  f.polygon({{cx + 2, cy + ry - 2}, {cx + 6, cy + ry + 5}, {cx + 12, cy + ry * 0.5}}, fin);
  f.ellipse(cx, cy, rx, ry, kClownOrange);
  // Three white bands edged dark: behind the eye, mid-body and at the tail root.
  for (const auto& [band, half] :
       {std::pair{cx - 6.5, 1.5}, std::pair{cx + 5.5, 2.0}, std::pair{cx + 15.5, 1.0}}) {
    // Each band is first painted dark one pixel wider on each side, then white over its inner
    // part, which leaves a one-pixel dark edge on both sides. The white stops at 0.97 of the body
    // ellipse, so the dark edge also closes the band at top and bottom.
    f.fillWhere(band - half - 1, cy - ry, band + half + 1, cy + ry, edge, [&](double x, double y) {
      const double u = (x - cx) / rx, v = (y - cy) / ry;
      return u * u + v * v <= 1.0 && std::abs(x - band) <= half + 1;
    });
    f.fillWhere(band - half, cy - ry, band + half, cy + ry, kWhite, [&](double x, double y) {
      const double u = (x - cx) / rx, v = (y - cy) / ry;
      return u * u + v * v <= 0.97 && std::abs(x - band) <= half;
    });
  }
  // The pectoral fin moves against the tail wag.
  f.polygon({{cx - 6, cy + 2}, {cx + 2, cy + 6 - wag}, {cx - 2, cy + 9 + wag * 0.5}},
            fin);  // pectoral
  if (p.dazed) {
    crossEye(f, cx - 13, cy - 4, 2.5);
  } else {
    eye(f, cx - 13, cy - 4, 3.2);
  }
  f.line({cx - rx + 1, cy + 3}, {cx - rx + 4, cy + 3}, 1, kInk);
}

// The egg picture, shared by Ei.bmp and the player carrying an egg.
Image eggPicture() {
  // Each letter picks one of the colours in the switch below; '.' stays transparent.
  constexpr const char* rows[7] = {"..ooo..", ".ohggo.", "ohgggGo", "ogggggo",
                                   "ogggGgo", ".oGGGo.", "..ooo.."};
  Image e(7, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      switch (rows[y][x]) {
        case 'o':
          e.set(x, y, rgb(20, 90, 30));
          break;
        case 'g':
          e.set(x, y, kEggGreen);
          break;
        case 'G':
          e.set(x, y, rgb(50, 160, 50));
          break;
        case 'h':
          e.set(x, y, rgb(200, 255, 190));
          break;
        default:
          break;
      }
    }
  return e;
}

// A small sparkle, drawn from a fixed pattern so it stays crisp at any position.
void star(Image& f, double x, double y, Rgb c) {
  constexpr const char* rows[7] = {"...#...", ".#.#.#.", "..###..", "#######",
                                   "..###..", ".#.#.#.", "...#..."};
  // The 7 x 7 pattern is centred on the pixel nearest (x, y), with no blending, so its edges stay
  // hard at fractional positions.
  const int x0 = static_cast<int>(std::lround(x)) - 3, y0 = static_cast<int>(std::lround(y)) - 3;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i)
      if (rows[j][i] == '#') f.set(x0 + i, y0 + j, c);
}

// Frames by index: 0 to 7 swimming, 8 to 15 swimming with the egg, 16 to 19 stunned, 20 to 23
// hovering, 24 to 31 glowing red, and 32 lying on the floor. Within each block of four, index % 4
// is the animation phase.
Image playerFrame(int index) {
  const int phase = index % 4;
  Image f(64, 64);
  if (index >= 16 && index < 20) {  // stunned: upside down, stars circling overhead
    // Drawn with the body centre at y 28, so after the flip it sits near y 36, leaving the top
    // rows for the stars.
    drawClownfish(f, {.phase = phase, .cy = 28, .dazed = true});
    f = f.flipped();
    for (int s = 0; s < 3; ++s) {
      // Three stars 120 degrees apart, turned 30 degrees further each phase, on an ellipse 15 wide
      // and 5 high around (32, 12).
      const double a = s * 2 * kPi / 3 + phase * kPi / 6;
      star(f, 32 + 15 * std::cos(a), 12 + 5 * std::sin(a), rgb(255, 235, 70));
    }
    // The outline is drawn after the stars, so the stars get ink rings too.
    f.outline(kInk);
    return f;
  }
  if (index >= 20 && index < 24) {  // hovering: turned towards the viewer, fins fanning
    const double flap = kWag[phase];
    const Rgb fin = rgb(250, 150, 40);
    f.polygon({{32, 16}, {28, 8}, {36, 8}}, fin);
    f.polygon({{18, 36}, {6, 30 + flap}, {8, 44 - flap}}, fin);
    f.polygon({{46, 36}, {58, 30 + flap}, {56, 44 - flap}}, fin);
    f.ellipse(32, 36, 15, 18, kClownOrange);
    // A single white band across the belly, kept inside 0.97 of the body ellipse so the orange rim
    // remains.
    f.fillWhere(17, 40, 47, 44, kWhite, [&](double x, double y) {
      const double u = (x - 32) / 15, v = (y - 36) / 18;
      return u * u + v * v <= 0.97 && y > 40 && y < 44.5;
    });
    eye(f, 26, 30, 3.6, 0);
    eye(f, 38, 30, 3.6, 0);
    f.ellipse(32, 48, 2.5, 2, kInk);
    f.outline(kInk);
    // The bubbles are drawn after the outline, so they have no ring. Each rises 8 pixels per phase
    // and starts again every four frames; the second bubble is two phases ahead and 6 pixels
    // higher.
    for (int b = 0; b < 2; ++b)
      f.disc(40 + b * 4, 46 - ((phase + b * 2) % 4) * 8.0 - b * 6, 1.8, rgb(180, 230, 255));
    return f;
  }
  if (index == 32) {  // lying on the sea floor, belly up
    // Drawn at y 17, so after the flip the fish lies near y 47, on the bottom of the frame.
    drawClownfish(f, {.phase = 0, .cy = 17, .dazed = true, .dorsal = false});
    f = f.flipped();
    f.outline(kInk);
    return f;
  }
  const bool right = (index / 4) % 2 == 1;  // 0-3 left, 4-7 right, and so on in pairs
  drawClownfish(f, {.phase = phase});
  // Pasted before the outline, so egg and fish share one ring.
  if (index >= 8 && index < 16) f.paste(eggPicture(), 4, 34);  // held at the mouth
  f.outline(kInk);
  if (index >= 24) {  // red ink: the whole fish glows red, outlines stay dark
    f.recolour([](Rgb c) {
      // Pixels with a channel sum below 150 are left alone, which keeps the ink, the band edges
      // and the dark pupils dark.
      if (c.r + c.g + c.b < 150) return c;
      // Red becomes 130 plus half its value, and green and blue drop to 30%. The orange body (255,
      // 128, 24) turns into (255, 38, 8); its blue of 7.2 is raised to 8 by rgb().
      return rgb(std::min(255.0, c.r * 0.5 + 130), c.g * 0.3, c.b * 0.3);
    });
  }
  // Mirrored after recolouring, so the left and right red frames match.
  return right ? f.mirrored() : f;
}

Image playerSheet() {
  // playerFrame is passed straight to sheet(), which numbers and borders all 33 frames.
  return sheet(64, 64, 33, rgb(200, 100, 30), playerFrame);
}

// ---------------------------------------------------------------------------
// Scenery

// A tapering, gently curved blade growing up from (x, base).
void blade(Image& img, double x, double base, double height, double lean, double width,
           double phase, Rgb c) {
  std::vector<Pt> pts;
  for (int s = 0; s <= 24; ++s) {
    const double t = s / 24.0;
    // The lean grows with t squared, so a blade stays upright at the base and bends near the tip.
    // The sine wiggle also grows with t.
    pts.push_back({x + lean * t * t + 5 * t * std::sin(t * 5 + phase), base - height * t});
  }
  // Blades taper from their chosen width down to 1.5 pixels at the tip.
  img.stroke(pts, width, 1.5, c);
}

Image grass(uint32_t seed, int w, int h, int blades, double minH, double maxH, double minW,
            double maxW, Rgb base) {
  Image img(w, h);
  Rng rng(seed);
  for (int i = 0; i < blades; ++i) {
    // Spacing divides the span by blades - 1, so the first blade sits near x 12 and the last near
    // w - 12, each jittered by up to 6 pixels.
    const double x = 12 + i * (w - 24.0) / (blades - 1) + rng.range(-6, 6);
    const double height = rng.range(minH, maxH);
    // Blades start at h + 2, below the picture, so their bottoms are cut flat at the edge. Each
    // one gets its own shade between 0.8 and 1.2.
    blade(img, x, h + 2, height, rng.range(-height * 0.15, height * 0.15), rng.range(minW, maxW),
          rng.range(0, 2 * kPi), shade(base, rng.range(0.8, 1.2)));
  }
  return img;
}

// Waterweed: wavy stems with whorls of short leaves.
Image waterweed(uint32_t seed, Rgb stemColour, Rgb leafColour) {
  Image img(256, 480);
  Rng rng(seed);
  for (int s = 0; s < 5; ++s) {
    const double x0 = 30 + s * 48 + rng.range(-8, 8), height = rng.range(260, 420);
    const double phase = rng.range(0, 2 * kPi), sway = rng.range(8, 16);
    // At t = 0 the stem is at its base, below the bottom edge, and at t = 1 at its top. The sway
    // is multiplied by t, so the root stays fixed.
    const auto at = [&](double t) {
      return Pt{x0 + sway * std::sin(t * 4 + phase) * t, 482 - height * t};
    };
    std::vector<Pt> stem;
    for (int i = 0; i <= 30; ++i) stem.push_back(at(i / 30.0));
    img.stroke(stem, 4, 2, stemColour);
    // A whorl every 14 pixels up the stem, starting 20 up. Leaves shrink from 12 pixels long at
    // the base to 6 at the top, and each whorl has two leaves on each side.
    for (double d = 20; d < height; d += 14) {
      const Pt p = at(d / height);
      const double len = 12 * (1 - 0.5 * d / height);
      for (int k = -1; k <= 1; k += 2) {
        img.line(p, {p.x + k * len, p.y - len * 0.5}, 3, leafColour);
        img.line(p, {p.x + k * len * 0.6, p.y - len * 0.9}, 2.5, leafColour);
      }
    }
  }
  return img;
}

// The angle is counter-clockwise from the +x axis. The y term is subtracted because picture rows
// grow downward, so pi / 2 points straight up. Each level splits in two, so depth d ends in 2^d
// tip discs, 32 for depth 5.
void branch(Image& img, Rng& rng, Pt p, double angle, double len, double width, int depth, Rgb c,
            Rgb tip) {
  const Pt q{p.x + len * std::cos(angle), p.y - len * std::sin(angle)};
  img.line(p, q, width, c);
  if (depth == 0) {
    img.disc(q.x, q.y, width * 0.8, tip);
    return;
  }
  // Both children use the same split, one turning left and one right. The draws happen in
  // recursion order, so changing that order reshapes every later branch of the same seed.
  const double split = rng.range(0.3, 0.55);
  branch(img, rng, q, angle + split, len * rng.range(0.68, 0.82), width * 0.75, depth - 1, c, tip);
  branch(img, rng, q, angle - split, len * rng.range(0.68, 0.82), width * 0.75, depth - 1, c, tip);
}

Image branchingCoral(uint32_t seed, int h, int trees, double len, double width, int depth, Rgb c,
                     Rgb tip) {
  Image img(256, h);
  Rng rng(seed);
  for (int t = 0; t < trees; ++t) {
    // The trees are centred in equal slices of the 256-pixel width, each jittered by up to 10
    // pixels.
    const double x = 256.0 * (t + 0.5) / trees + rng.range(-10, 10);
    // Trunks start 2 pixels below the picture and point up, within 0.2 radians of vertical.
    branch(img, rng, {x, h + 2.0}, kPi / 2 + rng.range(-0.2, 0.2), len * rng.range(0.8, 1.1), width,
           depth, c, tip);
  }
  return img;
}

// Pillar corals with knobbly sides, and brain coral domes at their feet.
Image pillarCoral(uint32_t seed) {
  Image img(256, 480);
  Rng rng(seed);
  const Rgb pillar = rgb(135, 110, 62), knob = rgb(150, 125, 72), brain = rgb(115, 80, 92);
  for (int p = 0; p < 5; ++p) {
    const double x = 26 + p * 51 + rng.range(-6, 6), top = rng.range(170, 330),
                 r = rng.range(9, 13);
    // A single thick stroke, 2r wide with a rounded top, forms each pillar from below the bottom
    // edge up to `top`.
    img.line({x, 482}, {x, top}, 2 * r, pillar);
    // A knob every 14 pixels, on the left or right side at random.
    for (double y = top; y < 480; y += 14) img.disc(x + (rng.unit() < 0.5 ? -r : r), y, 4, knob);
  }
  // The floor hides the bottom 61 rows of every far picture, so the domes are
  // tall enough to rise well above it.
  for (int d = 0; d < 3; ++d) {
    const double cx = 40 + d * 88 + rng.range(-10, 10), rx = rng.range(38, 48),
                 ry = rng.range(84, 104);
    // Each dome is an ellipse centred on the bottom row, so only its upper half is inside the
    // picture.
    img.ellipse(cx, 480, rx, ry, brain);
    for (int g = 1; g < 5; ++g) {  // winding grooves
      std::vector<Pt> pts;
      for (int s = 0; s <= 24; ++s) {
        // Grooves are half-rings at 1/5 to 4/5 of the dome's radii, each wobbling by 3% of the
        // radius along its length.
        const double a = kPi * s / 24.0, k = g / 5.0 + 0.03 * std::sin(s * 2.1 + g);
        pts.push_back({cx + rx * k * std::cos(a), 480 - ry * k * std::sin(a)});
      }
      img.stroke(pts, 1.5, 1.5, shade(brain, 0.7));
    }
  }
  return img;
}

Image tower() {
  Image img(256, 480);
  const Rgb stone = rgb(84, 92, 110), joint = rgb(62, 68, 84), dark = rgb(14, 16, 30);
  const int x0 = 70, x1 = 186, top = 112;
  img.fillRect(x0, top, x1 - x0, 480 - top, stone);
  for (int b = 0; b < 5; ++b)
    img.fillRect(x0 - 6 + b * 26, top - 24, 16, 24, stone);  // battlements
  img.fillRect(x0 - 6, top - 4, x1 - x0 + 12, 8, stone);
  // Horizontal joints every 16 rows. The vertical joints, 28 apart, shift by 14 on alternate
  // courses, which staggers the blocks.
  for (int y = top + 8, row = 0; y < 480; y += 16, ++row) {  // masonry
    img.fillRect(x0, y, x1 - x0, 1, joint);
    for (int x = x0 + (row % 2) * 14; x < x1; x += 28) img.fillRect(x, y - 15, 1, 15, joint);
  }
  // A dark rectangle with a round top: the disc of half the width sits on the rectangle's top
  // edge.
  const auto window = [&](int cx, int y, int w, int h) {
    img.fillRect(cx - w / 2, y, w, h, dark);
    img.ellipse(cx, y, w / 2.0, w / 2.0, dark);
  };
  window(128, 160, 18, 30);
  window(100, 260, 16, 28);
  window(156, 260, 16, 28);
  window(128, 366, 34, 120);  // the doorway, tall enough to show above the floor
  // A broken-off corner, so it reads as a sunken ruin.
  img.polygon({{x1 - 30.0, top - 25.0}, {x1 + 8.0, top - 25.0}, {x1 + 8.0, top + 40.0}}, kClear);
  return img;
}

Image spire() {
  Image img(256, 480);
  Rng rng(0x5717e);
  std::vector<Pt> rock;
  for (int s = 0; s <= 12; ++s) {  // left flank, bottom to tip
    const double t = s / 12.0;
    // The left flank, from base to tip. The power 0.7 shapes the slope, and the jitter is skipped
    // at s = 0 and s = 12, so the base and tip points stay exact.
    rock.push_back({28 + 90 * std::pow(t, 0.7) + (s % 12 ? rng.range(-9, 9) : 0), 482 - 440 * t});
  }
  for (int s = 11; s >= 0; --s) {  // right flank, tip to bottom
    const double t = s / 12.0;
    // The right flank starts at s = 11, so the shared tip point is not repeated. Its base point (s
    // = 0) is the only one without jitter.
    rock.push_back({230 - 100 * std::pow(t, 0.7) + (s ? rng.range(-9, 9) : 0), 482 - 440 * t});
  }
  img.polygon(rock, rgb(88, 76, 80));
  std::vector<Pt> lit;  // the lit left face
  // The lit face follows the left flank, then comes back down a copy shifted right by 4 pixels at
  // the tip to 26 at the base.
  for (size_t i = 0; i <= 12; ++i) lit.push_back(rock[i]);
  for (int s = 12; s >= 0; --s) lit.push_back({rock[s].x + 22 * (1 - s / 12.0) + 4, rock[s].y});
  img.polygon(lit, rgb(108, 96, 98));
  for (int l = 0; l < 6; ++l) {  // ledges
    // Six ledges, each lower one wider, at roughly 52-pixel steps with up to 8 pixels of jitter.
    const double y = 150 + l * 52 + rng.range(-8, 8);
    img.line({110 - l * 8.0, y}, {140 + l * 9.0, y + rng.range(-6, 6)}, 2, rgb(64, 54, 60));
  }
  return img;
}

Image volcano() {
  Image img(256, 480);
  const Rgb rock = rgb(66, 56, 56), lava = rgb(170, 70, 32), glow = rgb(200, 120, 50);
  // The cone's outline reaches 2 pixels past both sides and the bottom, so no transparent gap
  // shows at the edges.
  img.polygon(
      {{-2, 482}, {-2, 430}, {78, 300}, {104, 250}, {152, 250}, {178, 300}, {258, 430}, {258, 482}},
      rock);
  // The glow fills the flat crater top between x 104 and 152.
  img.polygon({{104, 250}, {152, 250}, {140, 264}, {116, 264}}, glow);
  img.stroke({{120, 258}, {110, 300}, {96, 340}, {90, 380}}, 5, 3, lava);
  img.stroke({{138, 258}, {150, 310}, {170, 350}}, 4, 2, lava);
  // The puffs rise 24 pixels apart, growing by 2.5 pixels of radius and getting a little lighter
  // each step, with a sideways wobble from the sine.
  for (int p = 0; p < 6; ++p)  // smoke rising from the crater
    img.disc(128 + 10 * std::sin(p * 1.7), 230 - p * 24, 6 + p * 2.5,
             rgb(86 + p * 4, 86 + p * 4, 98 + p * 4));
  return img;
}

Image anemone() {
  Image img(256, 256);
  Rng rng(0xa4e);
  const Rgb column = rgb(200, 90, 160), tentacle = rgb(242, 112, 192), tip = rgb(255, 180, 232);
  for (int t = 0; t < 22; ++t) {
    // 22 tentacles fanned evenly from 0.1 pi to 0.9 pi, over the upper half around (128, 192).
    const double a = kPi * (0.1 + 0.8 * t / 21.0), len = rng.range(55, 95),
                 ph = rng.range(0, 2 * kPi);
    std::vector<Pt> pts;
    for (int s = 0; s <= 10; ++s) {
      const double u = s / 10.0;
      pts.push_back(
          {128 + len * u * std::cos(a) + 5 * std::sin(u * 6 + ph), 192 - len * u * std::sin(a)});
    }
    img.stroke(pts, 7, 4, tentacle);
    img.disc(pts.back().x, pts.back().y, 3.5, tip);
  }
  // The column is drawn after the tentacles, so it covers their roots.
  img.polygon({{100, 258}, {96, 200}, {160, 200}, {156, 258}}, column);
  img.ellipse(128, 196, 34, 9, shade(column, 1.15));
  return img;
}

// The clown fish's home anemone, in two halves drawn before and after the
// creatures: the back crown of long tentacles, and the front with its column and
// a sparse fringe the fish shows through.
Image nestBack() {
  // The back crown uses 26 longer, thicker tentacles over a wider fan, from 0.06 pi to 0.88 pi
  // further.
  Image img(256, 256);
  Rng rng(0x4e57);
  for (int t = 0; t < 26; ++t) {
    const double a = kPi * (0.06 + 0.88 * t / 25.0), len = rng.range(80, 125),
                 ph = rng.range(0, 2 * kPi);
    std::vector<Pt> pts;
    for (int s = 0; s <= 12; ++s) {
      const double u = s / 12.0;
      pts.push_back(
          {128 + len * u * std::cos(a) + 6 * std::sin(u * 7 + ph), 196 - len * u * std::sin(a)});
    }
    img.stroke(pts, 9, 5, rgb(100, 170, 104));
    // Each tip ends in a disc of contrasting colour, like the front fringe.
    img.disc(pts.back().x, pts.back().y, 4.5, rgb(190, 70, 170));
  }
  return img;
}

Image nestFront() {
  Image img(256, 256);
  Rng rng(0xf407);
  // The column is a trapezoid reaching 2 pixels below the picture.
  img.polygon({{82, 258}, {90, 204}, {166, 204}, {174, 258}}, rgb(210, 130, 90));
  // Six darker grooves down the column, fanning slightly towards the bottom.
  for (int b = 0; b < 6; ++b)
    img.line({94.0 + b * 14, 214}, {90.0 + b * 15, 254}, 2, rgb(180, 104, 70));
  img.ellipse(128, 204, 52, 10, rgb(150, 226, 140));
  // Nine short tentacles spaced 11.5 pixels apart along the rim. Each leans 5 pixels more than its
  // neighbour, away from the middle one, with up to 3 pixels of jitter.
  for (int t = 0; t < 9; ++t) {
    const double x = 82 + t * 11.5, lean = (t - 4) * 5 + rng.range(-3, 3), len = rng.range(22, 36);
    img.stroke({{x, 206}, {x + lean * 0.5, 206 - len * 0.6}, {x + lean, 206 - len}}, 7, 5,
               rgb(150, 230, 140));
    img.disc(x + lean, 206 - len, 4, rgb(230, 80, 200));
  }
  return img;
}

Image tubeSponges() {
  Image img(256, 256);
  const Rgb body = rgb(245, 182, 50), pore = rgb(205, 140, 36), mouth = rgb(120, 66, 20);
  // Three parallel arrays: sponge i uses xs[i], tops[i] and rs[i].
  const double xs[] = {58, 104, 150, 198}, tops[] = {120, 70, 100, 150}, rs[] = {16, 19, 17, 14};
  for (int i = 0; i < 4; ++i) {
    // Each tube runs to row 259; the rows past the bottom are clipped away by set().
    img.fillRect(static_cast<int>(xs[i] - rs[i]), static_cast<int>(tops[i]),
                 static_cast<int>(2 * rs[i]), 260 - static_cast<int>(tops[i]), body);
    img.ellipse(xs[i], tops[i], rs[i], 6, shade(body, 1.1));
    img.ellipse(xs[i], tops[i], rs[i] - 5, 3.5, mouth);
    // A pore column on each side of each tube, with the right column 9 pixels lower to stagger
    // them.
    for (double y = tops[i] + 16; y < 250; y += 18)
      for (int k = -1; k <= 1; k += 2)
        img.disc(xs[i] + k * rs[i] * 0.45, y + (k > 0 ? 9 : 0), 2, pore);
  }
  return img;
}

Image vaseSponge() {
  Image img(256, 256);
  const Rgb body = rgb(130, 112, 240), rib = rgb(100, 84, 200);
  // A trapezoid wider at the top (x 42 to 214) than at the base (80 to 176).
  img.polygon({{80, 258}, {176, 258}, {214, 96}, {42, 96}}, body);
  for (int r = 0; r < 7; ++r) {
    const double t = (r + 0.5) / 7;
    // Seven ribs evenly placed from base to rim, following the trapezoid's spread.
    img.line({86 + 84 * t, 256}, {52 + 152 * t, 104}, 2.5, rib);
  }
  img.ellipse(128, 96, 86, 16, shade(body, 1.15));
  // The dark ellipse inside the rim is the vase's opening.
  img.ellipse(128, 97, 72, 10, rgb(40, 30, 90));
  return img;
}

Image stone() {
  Image img(256, 256);
  Rng rng(0x570e);
  const Rgb grey = rgb(160, 156, 146), lit = rgb(192, 188, 178), crack = rgb(96, 92, 86);
  std::vector<Pt> boulder, top;
  for (int s = 0; s <= 16; ++s) {
    // Points run from the left foot over the top to the right foot, each at a random radius
    // between 86 and 104. The polygon closes along y 258, below the picture.
    const double a = kPi * s / 16.0, r = rng.range(86, 104);
    boulder.push_back({120 - r * 1.1 * std::cos(a), 258 - r * 1.15 * std::sin(a)});
  }
  img.polygon(boulder, grey);
  // The lit top face uses points 4 to 10, the upper middle of the outline, out and back with two
  // different scalings, which gives a smaller patch inside the boulder.
  for (int s = 4; s <= 10; ++s) top.push_back({boulder[s].x * 0.85 + 18, boulder[s].y * 0.9 + 30});
  for (int s = 10; s >= 4; --s) top.push_back({boulder[s].x * 0.75 + 30, boulder[s].y * 0.8 + 60});
  img.polygon(top, lit);
  img.stroke({{100, 170}, {114, 196}, {108, 220}, {120, 250}}, 2, 1.5, crack);
  img.stroke({{150, 190}, {138, 214}, {146, 236}}, 2, 1.5, crack);
  img.ellipse(222, 246, 24, 16, shade(grey, 0.85));  // a smaller stone beside it
  img.ellipse(218, 240, 10, 6, lit);
  return img;
}

Image inkCloud() {
  Image img(256, 256);
  Rng rng(0x7147e);
  for (int b = 0; b < 14; ++b) {
    // Fourteen overlapping discs on a ring 40 to 62 pixels out, plus a central disc of radius 80,
    // merge into one lumpy cloud.
    const double a = b * 2 * kPi / 14, d = rng.range(40, 62);
    img.disc(128 + d * std::cos(a), 128 + d * std::sin(a), rng.range(44, 62), rgb(30, 20, 46));
  }
  img.disc(128, 128, 80, rgb(30, 20, 46));
  for (int s = 0; s < 7; ++s) {  // swirls
    const double a = s * 2 * kPi / 7 + 0.4, d = rng.range(20, 60);
    img.disc(128 + d * std::cos(a), 128 + d * std::sin(a), rng.range(10, 20), rgb(48, 36, 72));
  }
  return img;
}

// Sea floor gravel, opaque edge to edge.
Image gravel(uint32_t seed, Rgb ground, std::array<Rgb, 4> pebbles) {
  // The picture starts filled with the ground colour, so no pixel is transparent, as Kies.bmp and
  // its variants require.
  Image img(90, 61, ground);
  Rng rng(seed);
  for (int p = 0; p < 260; ++p) {
    // Positions reach a few pixels past every edge, so pebbles are cut at the borders.
    const double x = rng.range(-3, 93), y = rng.range(-2, 63);
    const double rx = rng.range(1.2, 4.2), ry = rng.range(1.0, 3.0);
    // Each pebble takes one of the four given colours, chosen by the raw draw modulo 4.
    const Rgb c = pebbles[rng.next() % 4];
    img.ellipse(x, y, rx, ry, c);
    // Only pebbles wider than 2.5 pixels get a one-pixel highlight towards their upper left, 40%
    // towards white.
    if (rx > 2.5)
      img.set(static_cast<int>(x - rx * 0.4), static_cast<int>(y - ry * 0.4), mix(c, kWhite, 0.4));
  }
  return img;
}

// One water colour per level, from bright shallows (tile 0) to the near-black deep (tile 7).
Image backgroundTiles() {
  Image img(256, 32);
  const Rgb shallow = rgb(40, 205, 215), deep = rgb(8, 12, 30);
  for (int n = 0; n < 8; ++n)
    img.fillRect(32 * n, 0, 32, 32, mix(shallow, deep, std::pow(n / 7.0, 0.8)));
  return img;
}

// ---------------------------------------------------------------------------
// Font sheet and title

// Cell rows exactly as the game looks characters up.
constexpr std::string_view kFontRows[3] = {
    "0123456789+-*/.,;:()!?@[]{}~|_",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ#$% ",
    "abcdefghijklmnopqrstuvwxyz<=>&",
};

// Three rows of 30 cells, each 16 x 16, give the 480 x 48 sheet.
Image fontSheet() {
  Image img(480, 48);
  for (int row = 0; row < 3; ++row) {
    // A row of the wrong length throws; main() reports it and exits with status 1, so a bad table
    // stops the build.
    if (kFontRows[row].size() != 30) throw std::logic_error("font sheet row is not 30 cells wide");
    for (int col = 0; col < 30; ++col) {
      const char c = kFontRows[row][col];
      // A space cell is left fully transparent.
      if (c == ' ') continue;
      // Unlike drawText(), which skips unknown characters, the font sheet throws when a glyph is
      // missing.
      if (findGlyph(c) == nullptr) throw std::logic_error(std::string("no glyph for '") + c + "'");
      // 5 x 7 doubled is 10 x 14, plus the outline 12 x 16: centred in the 16 x 16 cell.
      drawText(img, 16 * col + 3, 16 * row + 1, std::string_view(&kFontRows[row][col], 1), 2,
               rgb(255, 252, 220), rgb(240, 206, 120), rgb(20, 24, 52), 1);
    }
  }
  return img;
}

Image titlePicture() {
  Image img(640, 480);
  const Rgb surface = rgb(96, 196, 232), depth = rgb(12, 44, 96);
  // A vertical gradient, one row at a time, from the surface colour at the top to the deep colour
  // at row 479.
  for (int y = 0; y < 480; ++y) img.fillRect(0, y, 640, 1, mix(surface, depth, y / 479.0));
  for (int r = 0; r < 5; ++r) {  // light shafts from the surface
    // Five shafts, 140 pixels apart. Each slants right by half a pixel per row and widens from 21
    // pixels at the top to about 51 at row 299. The blend strength falls from 12% at the top to
    // nothing at row 300.
    const double x = 40 + r * 140;
    for (int y = 0; y < 300; ++y) {
      const double cx = x + 0.5 * y, half = 10 + 0.05 * y;
      for (int i = static_cast<int>(cx - half); i <= static_cast<int>(cx + half); ++i)
        if (img.inside(i, y))
          img.set(i, y, mix(img.at(i, y), rgb(200, 240, 255), 0.12 * (1 - y / 300.0)));
    }
  }
  // Sandy floor with plants at the sides.
  std::vector<Pt> sand = {{0, 480}, {0, 440}};
  // The sand's top edge has a point every 40 pixels on a gentle sine around y 436; the polygon
  // closes at the bottom corners.
  for (int x = 0; x <= 640; x += 40)
    sand.push_back({static_cast<double>(x), 436 + 6 * std::sin(x * 0.02)});
  sand.push_back({640, 480});
  img.polygon(sand, rgb(196, 176, 124));
  // The weed, 180 x 300 pasted at y 160, ends at row 460 inside the sand.
  const Image leftWeed = grass(0x7e11, 180, 300, 6, 120, 260, 7, 11, rgb(50, 150, 80));
  img.paste(leftWeed, 0, 160);
  const Image rightCoral =
      branchingCoral(0xc0a1, 256, 1, 62, 10, 4, rgb(236, 96, 80), rgb(255, 170, 140));
  img.paste(rightCoral, 486, 210);  // clear of the panel
  // A few bubbles.
  Rng rng(0xb0b);
  // Seven bubbles on the left (x 30 to 180) and seven on the right (540 to 620).
  for (int b = 0; b < 14; ++b) {
    const double x = b < 7 ? rng.range(30, 180) : rng.range(540, 620), y = rng.range(130, 400);
    const double r = rng.range(3, 8);
    img.disc(x, y, r, rgb(190, 235, 250));
    // The water colour is read from a pixel 2 pixels right of the bubble, just outside its outer
    // disc, so the bubble's own colour is never picked up.
    img.disc(x, y, r - 1.5,  // hollow: filled with a hint of the water beside it
             mix(img.at(static_cast<int>(x + r + 2), static_cast<int>(y)), kWhite, 0.1));
    img.set(static_cast<int>(x - r * 0.4), static_cast<int>(y - r * 0.4), kWhite);
  }
  // The clown fish and a yellow friend.
  img.paste(playerFrame(4), 60, 230, 2);
  img.paste(fishFrame(kYellowFish, 1), 530, 120);
  // The calm panel under the highscore list.
  const int px0 = 188, py0 = 154, px1 = 532, py1 = 362;
  // Each panel pixel is darkened to 30%, then blended halfway towards a fixed dark blue, so the
  // scene shows faintly through.
  for (int y = py0; y < py1; ++y)
    for (int x = px0; x < px1; ++x)
      img.set(x, y, mix(shade(img.at(x, y), 0.3), rgb(10, 20, 50), 0.5));
  // Two rings of a light border around the panel; each pass e moves one pixel further out.
  for (int e = 0; e < 2; ++e) {
    for (int x = px0 - e; x < px1 + e; ++x)
      img.set(x, py0 - 1 - e, rgb(120, 190, 220)), img.set(x, py1 + e, rgb(120, 190, 220));
    for (int y = py0 - e; y < py1 + e; ++y)
      img.set(px0 - 1 - e, y, rgb(120, 190, 220)), img.set(px1 + e, y, rgb(120, 190, 220));
  }
  // The name, large.
  const int k = 12, nameWidth = (3 * 6 - 1) * k;
  // Three glyphs and two gaps make (3 * 6 - 1) * 12 = 204 pixels, which centres the name from x
  // 218. A shadow copy in one dark colour is drawn first, 5 pixels down and right.
  drawText(img, 320 - nameWidth / 2 + 5, 30 + 5, "Vel", k, rgb(8, 24, 60), rgb(8, 24, 60),
           rgb(8, 24, 60), 3);
  // The name itself goes over the shadow, graded from yellow at the top to orange at the bottom.
  drawText(img, 320 - nameWidth / 2, 30, "Vel", k, rgb(255, 236, 90), rgb(255, 132, 24),
           rgb(40, 20, 60), 3);
  return img;
}

// ---------------------------------------------------------------------------
// Picture files

struct Picture {
  // The file name written under Graphics/.
  const char* file;
  // The size checkPicture() requires of the drawn image.
  int width, height;
  bool opaque;  // drawn without a colour key: no transparent pixels allowed
  // Draws the picture when called; main() calls each one once, in list order.
  std::function<Image()> make;
};

std::vector<Picture> pictures() {
  // The helper returns a closure that keeps copies of `look` and the border colour, because the
  // std::function must still work after pictures() has returned.
  const auto fish = [](FishLook look, Rgb borderColour) {
    return [=] { return fishSheet(look, borderColour); };
  };
  // The sheet widths follow from sheet(): 8 frames of 64 make 512, 4 frames of 128 make 512, 8
  // frames of 128 make 1024, and 33 frames of 64 make 2112.
  return {
      {"Titelbild.bmp", 640, 480, true, titlePicture},
      {"Zeichensatz.bmp", 480, 48, false, fontSheet},
      {"Tintenfisch.bmp", 512, 128, false,
       [] { return squidSheet(rgb(70, 120, 235), rgb(50, 90, 180)); }},
      {"Tintenfisch2.bmp", 512, 128, false,
       [] { return squidSheet(rgb(225, 64, 60), rgb(170, 50, 50)); }},
      {"Krake.bmp", 512, 128, false, octopusSheet},
      {"Fischi.bmp", 2112, 64, false, playerSheet},
      {"LilaFisch.bmp", 512, 64, false,
       fish({rgb(170, 84, 224), rgb(214, 160, 245), rgb(130, 60, 190), rgb(110, 40, 160), 18, 14,
             Pattern::kSpots},
            rgb(130, 70, 170))},
      {"BraunFisch.bmp", 512, 64, false,
       fish({rgb(150, 96, 52), rgb(196, 150, 100), rgb(120, 74, 40), rgb(90, 56, 30), 22, 11,
             Pattern::kSpots},
            rgb(120, 80, 50))},
      {"GelbFisch.bmp", 512, 64, false, fish(kYellowFish, rgb(190, 170, 40))},
      {"Rotfisch.bmp", 512, 64, false,
       fish({rgb(222, 52, 44), rgb(250, 140, 120), rgb(190, 36, 36), rgb(140, 20, 20), 20, 12,
             Pattern::kPlain},
            rgb(170, 50, 40))},
      {"Gruenfisch.bmp", 512, 64, false,
       fish({rgb(60, 190, 84), rgb(170, 235, 160), rgb(40, 150, 70), rgb(20, 100, 60), 20, 12,
             Pattern::kStripe},
            rgb(50, 140, 70))},
      {"Schildkroete.bmp", 512, 64, false, turtleSheet},
      {"Sardelle.bmp", 512, 64, false,
       fish({rgb(170, 196, 220), rgb(225, 235, 245), rgb(130, 160, 190), rgb(60, 90, 130), 22, 7,
             Pattern::kBackLine},
            rgb(110, 140, 170))},
      {"Kies.bmp", 90, 61, true,
       [] {
         // Each gravel variant has its own seed, so the four floors differ in pebble layout as
         // well as colour.
         return gravel(
             0x41e5, rgb(196, 172, 120),
             {rgb(220, 200, 150), rgb(170, 146, 100), rgb(236, 220, 180), rgb(150, 128, 90)});
       }},
      {"Kies2.bmp", 90, 61, true,
       [] {
         return gravel(
             0x41e52, rgb(120, 124, 128),
             {rgb(160, 164, 168), rgb(90, 94, 100), rgb(190, 190, 186), rgb(110, 120, 130)});
       }},
      {"Kies3.bmp", 90, 61, true,
       [] {
         return gravel(0x41e53, rgb(150, 84, 56),
                       {rgb(190, 110, 70), rgb(120, 64, 44), rgb(210, 150, 110), rgb(100, 56, 40)});
       }},
      {"Kies4.bmp", 90, 61, true,
       [] {
         return gravel(0x41e54, rgb(44, 40, 44),
                       {rgb(70, 64, 70), rgb(30, 28, 32), rgb(200, 90, 40), rgb(96, 90, 96)});
       }},
      {"Seegras.bmp", 256, 480, false,
       [] { return grass(0x5e6, 256, 480, 9, 250, 440, 8, 12, rgb(34, 86, 50)); }},
      {"Seegras2.bmp", 256, 480, false,
       [] { return grass(0x5e62, 256, 480, 14, 160, 330, 6, 9, rgb(32, 96, 88)); }},
      {"Wasserpest.bmp", 256, 480, false,
       [] { return waterweed(0x3a55e4, rgb(60, 84, 30), rgb(84, 112, 40)); }},
      {"Wasserpest2.bmp", 256, 480, false,
       [] { return waterweed(0x3a55e42, rgb(30, 70, 70), rgb(46, 100, 92)); }},
      {"Tinte.bmp", 256, 256, false, inkCloud},
      {"Turm.bmp", 256, 480, false, tower},
      {"Korallen1.bmp", 256, 480, false,
       [] {
         // Three trees of depth 5 over the full 480-pixel height.
         return branchingCoral(0xc0a, 480, 3, 90, 12, 5, rgb(130, 70, 96), rgb(160, 100, 124));
       }},
      {"Korallen2.bmp", 256, 480, false, [] { return pillarCoral(0xc0a2); }},
      {"Vulkan.bmp", 256, 480, false, volcano},
      {"Spitze.bmp", 256, 480, false, spire},
      {"Cls.bmp", 256, 32, true, backgroundTiles},
      {"Stein1.bmp", 256, 256, false, stone},
      {"Schwamm1.bmp", 256, 256, false, tubeSponges},
      {"Schwamm2.bmp", 256, 256, false, vaseSponge},
      {"Koralle.bmp", 256, 256, false,
       [] {
         // A smaller coral with two trees of depth 4, drawn with its own seed.
         return branchingCoral(0xc0a3, 256, 2, 62, 10, 4, rgb(240, 100, 80), rgb(255, 176, 146));
       }},
      {"Anemone.bmp", 256, 256, false, anemone},
      {"Vordergras1.bmp", 256, 256, false,
       [] { return grass(0x60a55, 256, 256, 16, 80, 230, 6, 10, rgb(80, 204, 64)); }},
      {"Nest.bmp", 256, 256, false, nestFront},
      {"NestHi.bmp", 256, 256, false, nestBack},
      {"Krebs.bmp", 512, 64, false, crabSheet},
      {"Hai.bmp", 1024, 64, false, sharkSheet},
      {"Ei.bmp", 7, 7, false, eggPicture},
  };
}

// Guards the rules the game relies on, so a drawing mistake fails the build
// instead of showing up as holes or fringes on screen.
void checkPicture(const Picture& p, const Image& img) {
  // Each failure throws with the file's name, so main() stops before writing that file.
  const std::string name = p.file;
  // The size is checked first, so the pixel loop always stays inside the declared size.
  if (img.width() != p.width || img.height() != p.height)
    throw std::logic_error(name + " was drawn at the wrong size");
  bool anyOpaque = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const Rgb c = img.at(x, y);
      if (c == kClear) {
        // An opaque picture is drawn without a colour key, so any black pixel in it fails.
        if (p.opaque) throw std::logic_error(name + " must be opaque but has a black pixel");
        continue;
      }
      anyOpaque = true;
      // Every non-key pixel must have all three channels at kDarkest or above. rgb() ensures this
      // for colours built through it, and this loop checks the finished picture.
      if (c.r < kDarkest || c.g < kDarkest || c.b < kDarkest)
        throw std::logic_error(name + " has a colour too dark to survive 16-bit modes");
    }
  // A picture with no opaque pixel at all fails too.
  if (!anyOpaque) throw std::logic_error(name + " is empty");
}

// ---------------------------------------------------------------------------
// Sounds

constexpr int kRate = 22050;

enum class Wave { kSine, kSquare, kTriangle, kSaw };

// Square swings between 0.7 and -0.7, not full scale. Triangle runs from -1 at phase 0 up to 1 at
// 0.5 and back. Saw rises from -1 to 1 over the cycle.
double oscillator(Wave w, double phase) {  // phase in cycles, [0, 1)
  switch (w) {
    case Wave::kSine:
      return std::sin(2 * kPi * phase);
    case Wave::kSquare:
      return phase < 0.5 ? 0.7 : -0.7;
    case Wave::kTriangle:
      return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    case Wave::kSaw:
      return 2 * phase - 1;
  }
  return 0;
}

class Synth {
 public:
  // The buffer length is the duration truncated to whole samples: 0.4 seconds gives 8820 samples,
  // all starting at silence.
  explicit Synth(double seconds) : s_(static_cast<size_t>(seconds * kRate), 0.0) {}

  // A note from f0 to f1 (exponential glide), attack then exponential decay, with
  // a short release at its end so notes stop without a click.
  void tone(double start, double dur, double f0, double f1, Wave w, double amp, double decay,
            double vibRate = 0, double vibDepth = 0) {
    // Start and length are truncated to samples, and writing stops at the buffer's end, so a note
    // may be cut short but never writes past the buffer.
    const int n0 = static_cast<int>(start * kRate), n = static_cast<int>(dur * kRate);
    double phase = 0;
    for (int i = 0; i < n && n0 + i < static_cast<int>(s_.size()); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // An exponential glide: f0 * (f1 / f0)^(i / n). Halfway through a 140 to 55 Hz glide the
      // pitch is about 87.7 Hz, the geometric mean.
      double f = f0 * std::pow(f1 / f0, static_cast<double>(i) / n);
      // Vibrato scales the frequency by up to plus or minus vibDepth; 0.06 gives a swing of 6%.
      f *= 1 + vibDepth * std::sin(2 * kPi * vibRate * t);
      phase += f / kRate;
      // Phase builds up in cycles and is kept in [0, 1), so pitch changes never jump the waveform.
      phase -= std::floor(phase);
      // Mixed in with +=, so overlapping calls add up; finish() normalises the sum afterwards.
      s_[n0 + i] += amp * envelope(i, n, decay) * oscillator(w, phase);
    }
  }

  // Noise smoothed by a one-pole low-pass (smaller `smooth`, duller noise).
  void noise(double start, double dur, double amp, double decay, double smooth, uint32_t seed) {
    // Each call seeds its own generator, so a burst sounds the same on every build.
    Rng rng(seed);
    const int n0 = static_cast<int>(start * kRate), n = static_cast<int>(dur * kRate);
    double y = 0;
    for (int i = 0; i < n && n0 + i < static_cast<int>(s_.size()); ++i) {
      // A one-pole low-pass: y moves towards each new random value by the fraction `smooth`. At 1
      // the noise is raw, and lower values dull it.
      y += smooth * (rng.range(-1, 1) - y);
      s_[n0 + i] += amp * envelope(i, n, decay) * y;
    }
  }

  // A one-pole low-pass over everything so far, to take the edge off buzzy waves.
  void soften(double smooth) {
    double y = 0;
    // The same one-pole filter as in noise(), run once over the whole buffer, so it affects
    // everything added before the call but nothing added after.
    for (double& v : s_) v = y += smooth * (v - y);
  }

  // Scales to `peak` of full scale, fades the ends and converts to 16 bits.
  std::vector<int16_t> finish(double peak) const {
    // The peak starts at 1e-9 rather than 0, so an all-silent buffer divides by a tiny number
    // instead of zero.
    double top = 1e-9;
    for (double v : s_) top = std::max(top, std::abs(v));
    // At 22050 Hz the fade-in is 88 samples (4 ms) and the fade-out is 441 samples (20 ms).
    const int fadeIn = kRate * 4 / 1000, fadeOut = kRate * 20 / 1000,
              n = static_cast<int>(s_.size());
    std::vector<int16_t> out(s_.size());
    for (int i = 0; i < n; ++i) {
      // The loudest sample lands exactly at `peak`: with peak 0.42 it becomes about 13762 in 16
      // bits.
      double v = s_[i] * peak / top;
      // The gain is the smallest of 1, the fade-in ramp and the fade-out ramp, so the first and
      // last samples are zero.
      v *= std::min(
          {1.0, static_cast<double>(i) / fadeIn, static_cast<double>(n - 1 - i) / fadeOut});
      out[i] = static_cast<int16_t>(std::lround(v * 32767));
    }
    return out;
  }

 private:
  // A 5 ms linear attack, a release over the last 12 ms (about 265 samples), and an exponential
  // decay at `decay` per second. With decay 12, the level after 0.1 s is e^-1.2, about 0.30.
  static double envelope(int i, int n, double decay) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / 0.005);
    const double release = std::min(1.0, (n - i) / (0.012 * kRate));
    return attack * release * std::exp(-decay * t);
  }

  std::vector<double> s_;
};

// Each effect tells its event apart by ear.
std::vector<int16_t> eggSound() {  // an egg picked up: a bright two-note chime
  Synth s(0.4);
  // The second note starts before the first ends, so the two overlap briefly.
  s.tone(0.0, 0.14, 1046.5, 1046.5, Wave::kSine, 0.8, 12);
  s.tone(0.09, 0.31, 1568, 1568, Wave::kSine, 0.8, 9);
  // A quiet partial at exactly twice the second note's frequency adds brightness.
  s.tone(0.09, 0.31, 3136, 3136, Wave::kSine, 0.15, 14);
  return s.finish(0.42);
}

std::vector<int16_t> sharkBite() {  // two snapping jaws and a dull thump
  Synth s(0.38);
  // Two short noise bursts 0.13 s apart, with different seeds so the snaps differ, over a sine
  // thump falling from 140 to 55 Hz.
  s.noise(0.0, 0.09, 1.0, 30, 0.35, 0xb17e);
  s.noise(0.13, 0.11, 0.9, 26, 0.3, 0xb17e2);
  s.tone(0.0, 0.3, 140, 55, Wave::kSine, 0.9, 9);
  return s.finish(0.45);
}

std::vector<int16_t> dropSound() {  // the egg laid in the nest: a water drop
  Synth s(0.2);
  // A single short sine gliding upward from 380 to 1150 Hz, with a fast decay.
  s.tone(0.0, 0.16, 380, 1150, Wave::kSine, 1.0, 16);
  return s.finish(0.42);
}

std::vector<int16_t> floorHit() {  // stunned on the floor: a falling wobbling buzz
  Synth s(0.46);
  s.noise(0.0, 0.05, 0.5, 40, 0.5, 0xf100);
  // A square wave falling from 560 to 120 Hz with 14 Hz vibrato at 6% depth; soften() below takes
  // the edge off its buzz.
  s.tone(0.0, 0.44, 560, 120, Wave::kSquare, 0.8, 3, 14, 0.06);
  s.soften(0.45);
  return s.finish(0.38);
}

std::vector<int16_t> crabSnip() {  // clicking pincers
  Synth s(0.4);
  // Six clicks 60 ms apart. Each has its own noise seed and starts from one of two pitches,
  // alternating click by click.
  for (int c = 0; c < 6; ++c) {
    s.noise(c * 0.06, 0.03, 1.0, 90, 0.8, 0xc1a0 + c);
    s.tone(c * 0.06, 0.03, c % 2 ? 1900 : 2400, 1500, Wave::kSine, 0.5, 80);
  }
  return s.finish(0.4);
}

std::vector<int16_t> pockSound() {  // a light pop
  Synth s(0.11);
  // A fast downward sine glide with a very short noise tick at its start.
  s.tone(0.0, 0.1, 950, 380, Wave::kSine, 1.0, 38);
  s.noise(0.0, 0.02, 0.3, 120, 0.6, 0x90c);
  return s.finish(0.45);
}

std::vector<int16_t> bockSound() {  // a duller, lower knock
  Synth s(0.2);
  // A triangle knock with a quieter sine one octave above (480 = 2 * 240), which fades faster.
  s.tone(0.0, 0.18, 240, 110, Wave::kTriangle, 1.0, 20);
  s.tone(0.0, 0.08, 480, 220, Wave::kSine, 0.3, 40);
  return s.finish(0.45);
}

std::vector<int16_t> cheer() {  // a new level: a rising fanfare
  Synth s(0.72);
  const double notes[] = {523.25, 659.25, 783.99, 1046.5};
  for (int i = 0; i < 4; ++i) {
    // Four notes 100 ms apart. Only the last is held long (0.42 s), with a slow decay.
    const double start = i * 0.1, dur = i == 3 ? 0.42 : 0.12;
    // A vibrato rate of 6 Hz is passed for every note, but only the last gets depth (1%), so only
    // it wobbles.
    s.tone(start, dur, notes[i], notes[i], Wave::kTriangle, 0.7, i == 3 ? 3 : 6, 6,
           i == 3 ? 0.01 : 0);
    // Each note is doubled an octave up by a quiet square wave.
    s.tone(start, dur, notes[i] * 2, notes[i] * 2, Wave::kSquare, 0.12, 8);
  }
  return s.finish(0.4);
}

std::vector<int16_t> squidInk() {  // the squid lets go of its ink: a low, rude buzz
  Synth s(0.56);
  // A sawtooth falling from 92 to 70 Hz with 9 Hz vibrato at 15% depth, mixed with heavily
  // smoothed noise, then softened again.
  s.tone(0.0, 0.54, 92, 70, Wave::kSaw, 0.8, 2.5, 9, 0.15);
  s.noise(0.0, 0.54, 0.3, 3, 0.1, 0xf42);
  s.soften(0.2);
  return s.finish(0.4);
}

std::vector<int16_t> bells() {  // the game is won: three bell strokes ringing out
  Synth s(1.5);
  // Three strikes 250 ms apart. Each lasts until the end of the 1.5-second buffer, so all three
  // ring out together.
  const double strikes[] = {783.99, 659.25, 523.25};
  // Each row is a frequency ratio, an amplitude and a decay rate per second. Higher partials are
  // quieter and die faster.
  const double partials[][3] = {
      {1.0, 1.0, 2.2}, {2.0, 0.5, 3.0}, {2.76, 0.35, 4.5}, {5.4, 0.2, 7.0}};
  for (int k = 0; k < 3; ++k)
    for (const auto& p : partials)
      s.tone(k * 0.25, 1.5 - k * 0.25, strikes[k] * p[0], strikes[k] * p[0], Wave::kSine, p[1],
             p[2]);
  return s.finish(0.42);
}

struct Sound {
  const char* file;
  std::function<std::vector<int16_t>()> make;
};

// Written under Sounds/ in list order, each encoded by encodeWav().
std::vector<Sound> sounds() {
  return {
      {"Ei.wav", eggSound},    {"Haibiss.wav", sharkBite},
      {"drop.wav", dropSound}, {"Koboldtreffer.wav", floorHit},
      {"Krebs.wav", crabSnip}, {"Pock.wav", pockSound},
      {"Bock.wav", bockSound}, {"Juhu.wav", cheer},
      {"Furz.wav", squidInk},  {"Bells.wav", bells},
  };
}

// ---------------------------------------------------------------------------
// File output

void put16(std::string& out, uint32_t v) {
  // Little-endian: low byte first, as both BMP and WAVE headers require.
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
// Low 16 bits first, which makes the 32-bit value little-endian too.
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// Uncompressed 24-bit BMP with a BITMAPINFOHEADER: bottom-up rows of B, G, R,
// each padded to a multiple of 4 bytes.
std::string encodeBmp(const Image& img) {
  // Rows are rounded up to a multiple of 4 bytes: a 7-pixel row has 21 bytes of colour and takes
  // 24, with 3 bytes of padding.
  const uint32_t rowBytes = (static_cast<uint32_t>(img.width()) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * img.height();
  std::string out;
  out.reserve(54 + pixelBytes);
  // A 14-byte file header followed by a 40-byte info header, which makes the 54 bytes before the
  // pixels.
  out += "BM";
  // The total file size: the headers plus the padded pixel rows.
  put32(out, 54 + pixelBytes);
  // Reserved, always zero.
  put32(out, 0);
  // The pixel data starts right after the two headers.
  put32(out, 54);
  // 40 is the size of a BITMAPINFOHEADER.
  put32(out, 40);
  put32(out, img.width());
  // A positive height marks the rows as stored bottom-up, which the loop below follows.
  put32(out, img.height());
  put16(out, 1);   // planes
  put16(out, 24);  // bits per pixel
  put32(out, 0);   // no compression
  put32(out, pixelBytes);
  put32(out, 2835);  // 72 dpi, both ways
  put32(out, 2835);
  // Palette counts of zero: a 24-bit picture has no colour table.
  put32(out, 0);
  put32(out, 0);
  // The bottom row is written first, to match the positive height in the header.
  for (int y = img.height() - 1; y >= 0; --y) {
    for (int x = 0; x < img.width(); ++x) {
      const Rgb c = img.at(x, y);
      out.push_back(static_cast<char>(c.b));
      out.push_back(static_cast<char>(c.g));
      out.push_back(static_cast<char>(c.r));
    }
    // The padding bytes are zero: rowBytes minus the 3 bytes per pixel actually written.
    out.append(rowBytes - img.width() * 3, '\0');
  }
  return out;
}

// RIFF WAVE, PCM, 22050 Hz, 16-bit stereo: the mixer's own format. The effects are
// mono, so both channels carry the same samples.
std::string encodeWav(const std::vector<int16_t>& mono) {
  // Four bytes per sample frame: two channels of two bytes each.
  const uint32_t dataBytes = static_cast<uint32_t>(mono.size()) * 4;
  std::string out;
  out += "RIFF";
  // The RIFF size excludes its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for the
  // data chunk's header, hence 36 plus the data.
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  // 16 is the fmt chunk length for plain PCM.
  put32(out, 16);
  put16(out, 1);  // PCM
  // Two channels.
  put16(out, 2);
  put32(out, kRate);
  // Byte rate: 22050 frames times 4 bytes, which is 88200 bytes per second.
  put32(out, kRate * 4);
  // Block align: one frame of both channels, 4 bytes.
  put16(out, 4);
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  for (int16_t v : mono) {
    // Casting to uint16_t keeps the two's-complement bits, so put16 writes negative samples
    // correctly. Left and right get the same value.
    put16(out, static_cast<uint16_t>(v));
    put16(out, static_cast<uint16_t>(v));
  }
  return out;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  // errno is cleared first, so a stale value from earlier calls is never reported as this write's
  // cause.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Writing and closing happen only while the stream is good, so any failure along the way ends in
  // the single check below.
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out) {
    const int err = errno;
    // The system's message is used when errno was set; otherwise a generic text.
    throw std::runtime_error("cannot write " + path.string() + ": " +
                             (err != 0 ? std::strerror(err) : "write failed"));
  }
}

void makeDirectory(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // create_directories reports an already existing directory as success, so running the tool twice
  // into the same DIR works.
  if (ec) throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
  // Exit status is 2 for wrong usage, 1 for any failure thrown while drawing or writing, and 0 on
  // success.
  if (argc != 2) {
    std::fprintf(stderr, "usage: vel-make-placeholders DIR\n");
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    makeDirectory(dir / "Graphics");
    makeDirectory(dir / "Sounds");
    // Each picture is drawn, checked and written in turn. A failed check stops the run before that
    // file is written, but files written earlier stay on disk.
    for (const Picture& p : pictures()) {
      const Image img = p.make();
      checkPicture(p, img);
      writeFile(dir / "Graphics" / p.file, encodeBmp(img));
    }
    // The sounds are written only after every picture has passed its check.
    for (const Sound& s : sounds()) writeFile(dir / "Sounds" / s.file, encodeWav(s.make()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vel-make-placeholders: %s\n", e.what());
    return 1;
  }
  return 0;
}
