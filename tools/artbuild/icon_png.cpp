// vel-icon-png SVG PNG SIZE: draws the desktop icon at one size, keeping its
// transparency (the game's own pictures are bitmaps on black; an icon sits
// on any background).
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vel-icon-png SVG PNG SIZE\n");
    return 2;
  }
  const int size = std::atoi(argv[3]);
  if (size < 1 || size > 4096) {
    std::fprintf(stderr, "vel-icon-png: bad size %s\n", argv[3]);
    return 2;
  }
  GError* error = nullptr;
  RsvgHandle* svg = rsvg_handle_new_from_file(argv[1], &error);
  if (svg == nullptr) {
    std::fprintf(stderr, "vel-icon-png: %s: %s\n", argv[1], error != nullptr ? error->message : "");
    if (error != nullptr) g_error_free(error);
    return 1;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(size), static_cast<double>(size)};
  const bool drawn = rsvg_handle_render_document(svg, cr, &viewport, &error) != 0;
  cairo_destroy(cr);
  const bool written =
      drawn && cairo_surface_write_to_png(surface, argv[2]) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  g_object_unref(svg);
  if (!written) {
    std::fprintf(stderr, "vel-icon-png: cannot draw %s into %s\n", argv[1], argv[2]);
    if (error != nullptr) g_error_free(error);
    return 1;
  }
  return 0;
}
