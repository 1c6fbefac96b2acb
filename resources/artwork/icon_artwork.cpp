// SPDX-License-Identifier: ISC
#include "resources/artwork/icon_artwork.h"

#include <algorithm>
#include <iterator>

#include "resources/artwork/artwork_style.h"

namespace artwork {

namespace {

// Bar heights over the bar area, low to high bands: a little bank.
constexpr double kBars[] = {0.45, 0.75, 1.0, 0.6, 0.85, 0.4};

}  // namespace

void drawIcon(cairo_t* cr, double size, double pixel) {
  cairo_save(cr);
  cairo_scale(cr, size, size);
  pixel /= size;

  // The tile: the panel's gradient, a rounded square with a thin edge.
  const double inset = std::max(pixel, 0.03);
  roundedRect(cr, inset, inset, 1 - 2 * inset, 1 - 2 * inset, 0.18);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgb(gradient, 0, kPanelTop.r, kPanelTop.g, kPanelTop.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b);
  cairo_set_source(cr, gradient);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(gradient);
  setColor(cr, kSectionEdge);
  cairo_set_line_width(cr, std::max(pixel, 0.02));
  cairo_stroke(cr);

  // The bands: amber bars standing on a common floor.
  const double left = 0.2, right = 0.8, floor = 0.8, tallest = 0.42;
  const int count = static_cast<int>(std::size(kBars));
  const double step = (right - left) / count;
  const double width = std::max(step * 0.55, pixel);
  for (int i = 0; i < count; ++i) {
    const double x = left + step * (i + 0.5) - width / 2;
    cairo_rectangle(cr, x, floor - tallest * kBars[i], width, tallest * kBars[i]);
  }
  setColor(cr, kAccent);
  cairo_fill(cr);

  // The response over them: a flat start, a rise and a dip, then flat.
  cairo_move_to(cr, 0.14, 0.36);
  cairo_curve_to(cr, 0.3, 0.36, 0.36, 0.2, 0.46, 0.22);
  cairo_curve_to(cr, 0.56, 0.24, 0.58, 0.42, 0.68, 0.4);
  cairo_curve_to(cr, 0.76, 0.38, 0.8, 0.3, 0.86, 0.3);
  setColor(cr, kText);
  cairo_set_line_width(cr, std::max(0.055, 1.2 * pixel));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  cairo_restore(cr);
}

}  // namespace artwork
