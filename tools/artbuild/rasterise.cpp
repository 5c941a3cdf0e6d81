// vel-rasterise [--opaque] IN.svg OUT.bmp WIDTH HEIGHT
//
// Renders an SVG picture at exactly WIDTH x HEIGHT and writes it as an
// uncompressed 24-bit BMP, the format the game's pictures ship in. The
// document is fitted into the whole WIDTH x HEIGHT viewport, so the drawing's
// own size only has to have the same proportions.
//
// Without --opaque the picture is keyed on black (see pixel_rule.h): pixels
// less than half covered become pure black, the transparent colour, and all
// others keep their full colour. With --opaque the picture is composited over
// black, for pictures drawn without a key or covering their whole area.
//
// The same input always gives the same bytes. Any failure leaves no output file
// behind and ends with a message and exit status 1; a usage error with 2.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "artbuild/file_out.h"
#include "artbuild/pixel_rule.h"

namespace {

using vel::art::Rgb;

// The largest side we accept; far above any picture of the game.
constexpr int kMaxSide = 8192;

struct Options {
  bool opaque = false;
  std::string input, output;
  int width = 0, height = 0;
};

int parseSide(std::string_view text, const char* what) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxSide)
    throw std::invalid_argument(std::string(what) + " must be a whole number from 1 to " +
                                std::to_string(kMaxSide) + ", not '" + std::string(text) + "'");
  return value;
}

Options parseArguments(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  Options o;
  if (!args.empty() && args.front() == "--opaque") {
    o.opaque = true;
    args.erase(args.begin());
  }
  if (args.size() != 4) throw std::invalid_argument("expected IN.svg OUT.bmp WIDTH HEIGHT");
  o.input = args[0];
  o.output = args[1];
  o.width = parseSide(args[2], "WIDTH");
  o.height = parseSide(args[3], "HEIGHT");
  return o;
}

// Owners for the C objects, so every path out releases them.
struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

[[noreturn]] void failWith(GError* error, const std::string& what) {
  std::string message = what;
  if (error != nullptr) {
    message += ": ";
    message += error->message;
    g_error_free(error);
  }
  throw std::runtime_error(message);
}

// A sprite sheet squeezed into the wrong proportions would put every frame in
// the wrong place, so a drawing whose proportions differ from the output's is
// refused rather than letterboxed.
void checkProportions(RsvgHandle* svg, const Options& o) {
  double w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(svg, &w, &h) || w <= 0 || h <= 0) {
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(svg, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                         &viewBox);
    if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0) return;
    w = viewBox.width;
    h = viewBox.height;
  }
  const double want = static_cast<double>(o.width) / o.height;
  if (std::abs(w / h - want) > 0.01 * want) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "%s is %g x %g, which does not have the proportions of %d x %d", o.input.c_str(),
                  w, h, o.width, o.height);
    throw std::runtime_error(text);
  }
}

std::vector<Rgb> render(const Options& o) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, GObjectUnref> svg(rsvg_handle_new_from_file(o.input.c_str(), &error));
  if (!svg) failWith(error, "cannot read " + o.input);
  checkProportions(svg.get(), o);

  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, o.width, o.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot make a " + std::to_string(o.width) + " x " +
                             std::to_string(o.height) + " picture");
  std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
  const RsvgRectangle viewport{0, 0, static_cast<double>(o.width), static_cast<double>(o.height)};
  if (!rsvg_handle_render_document(svg.get(), cr.get(), &viewport, &error))
    failWith(error, "cannot render " + o.input);
  cairo_surface_flush(surface.get());

  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  std::vector<Rgb> pixels;
  pixels.reserve(static_cast<size_t>(o.width) * o.height);
  for (int y = 0; y < o.height; ++y) {
    const unsigned char* row = data + static_cast<size_t>(y) * stride;
    for (int x = 0; x < o.width; ++x) {
      uint32_t argb;  // in the machine's own byte order
      std::memcpy(&argb, row + 4 * static_cast<size_t>(x), sizeof argb);
      pixels.push_back(o.opaque ? vel::art::opaquePixel(argb) : vel::art::keyedPixel(argb));
    }
  }
  return pixels;
}

void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// BITMAPFILEHEADER and BITMAPINFOHEADER, then bottom-up rows of blue, green,
// red, each padded to a multiple of four bytes.
std::string encodeBmp(const std::vector<Rgb>& pixels, int width, int height) {
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
  std::string out;
  out.reserve(54 + pixelBytes);
  out += "BM";
  put32(out, 54 + pixelBytes);
  put32(out, 0);
  put32(out, 54);  // where the pixels start
  put32(out, 40);  // size of the info header
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);   // planes
  put16(out, 24);  // bits per pixel
  put32(out, 0);   // no compression
  put32(out, pixelBytes);
  put32(out, 2835);  // 72 dpi both ways
  put32(out, 2835);
  put32(out, 0);  // no palette
  put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixels[static_cast<size_t>(y) * width + x];
      out.push_back(static_cast<char>(c.b));
      out.push_back(static_cast<char>(c.g));
      out.push_back(static_cast<char>(c.r));
    }
    out.append(rowBytes - static_cast<uint32_t>(width) * 3, '\0');
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parseArguments(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr,
                 "vel-rasterise: %s\nusage: vel-rasterise [--opaque] IN.svg OUT.bmp WIDTH HEIGHT\n",
                 e.what());
    return 2;
  }
  try {
    const std::vector<Rgb> pixels = render(options);
    vel::art::writeFile(options.output, encodeBmp(pixels, options.width, options.height));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vel-rasterise: %s\n", e.what());
    return 1;
  }
  return 0;
}
