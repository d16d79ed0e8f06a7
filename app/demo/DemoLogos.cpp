/*
 * Draws a channel logo with cairo on a 64-pixel ARGB image: a rounded square filled with the
 * channel's colour, then the logo text laid out with Pango, shrunk to fit and centred in white.
 * The surface is then encoded as PNG through a write callback into a string.
 */
#include "app/demo/DemoLogos.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <numbers>

namespace {

void RoundedSquare(cairo_t* cr, double side, double radius) {
  constexpr double kQuarter = std::numbers::pi / 2;
  cairo_new_path(cr);
  // Four quarter arcs go clockwise from the top-right corner, with y pointing down in cairo;
  // cairo_arc adds a line from the current point to each arc's start, and these lines form the
  // straight sides.
  cairo_arc(cr, side - radius, radius, radius, -kQuarter, 0);
  cairo_arc(cr, side - radius, side - radius, radius, 0, kQuarter);
  cairo_arc(cr, radius, side - radius, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cr, radius, radius, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_close_path(cr);
}

// The name as large as fits, centred.
void DrawName(cairo_t* cr, const char* name) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans Bold 20");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, name, -1);
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  const double room = kDemoLogoSide * 0.8;
  // The scale never exceeds 1 and fits the ink into 80% of the side: an ink width of 100 gives
  // 51.2 / 100 = 0.512. The max with 1 keeps empty text from dividing by zero.
  const double scale = std::min({1.0, room / std::max(ink.width, 1), room / std::max(ink.height, 1)});
  cairo_translate(cr, kDemoLogoSide / 2.0, kDemoLogoSide / 2.0);
  cairo_scale(cr, scale, scale);
  cairo_translate(cr, -ink.x - ink.width / 2.0, -ink.y - ink.height / 2.0);
  cairo_set_source_rgb(cr, 1, 1, 1);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string DemoLogo(const DemoChannel& channel) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kDemoLogoSide, kDemoLogoSide);
  cairo_t* cr = cairo_create(surface);
  RoundedSquare(cr, kDemoLogoSide, kDemoLogoSide / 6.0);
  // colour is 0xRRGGBB, so 0x3366CC gives 0.2, 0.4 and 0.8.
  cairo_set_source_rgb(cr, ((channel.colour >> 16) & 0xFF) / 255.0, ((channel.colour >> 8) & 0xFF) / 255.0,
                       (channel.colour & 0xFF) / 255.0);
  cairo_fill(cr);
  DrawName(cr, channel.logoText);
  cairo_destroy(cr);
  std::string png;
  // Append adds each chunk cairo hands over to the string passed as closure.
  if (cairo_surface_write_to_png_stream(surface, Append, &png) != CAIRO_STATUS_SUCCESS) png.clear();
  cairo_surface_destroy(surface);
  return png;
}
