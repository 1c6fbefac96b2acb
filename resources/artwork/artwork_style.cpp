// SPDX-License-Identifier: ISC
#include "resources/artwork/artwork_style.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace artwork {

// Each size is rounded up so no logical pixel is cut off, and the 1e-9 keeps a product that should
// be exact but lands just above a whole number from gaining an extra pixel. The device scale lets
// callers draw in logical units, so 580 x 521 at scale 2 becomes a 1160 x 1042 surface. RGB24 has
// no alpha channel.
cairo_surface_t* createPicture(int width, int height, double scale) {
  cairo_surface_t* picture = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(width * scale - 1e-9)),
      static_cast<int>(std::ceil(height * scale - 1e-9)));
  cairo_surface_set_device_scale(picture, scale, scale);
  return picture;
}

// Only the horizontal scale is returned; createPicture always sets both axes to the same value.
double scaleOf(cairo_surface_t* picture) {
  double x = 1, y = 1;
  cairo_surface_get_device_scale(picture, &x, &y);
  return x;
}

void setColor(cairo_t* cr, const Rgb& color, double alpha) {
  cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

// The corners are traced clockwise from the top right. Each cairo_arc joins its start to the
// current point with a line, so the straight sides come for free. new_sub_path keeps the first
// corner from joining any earlier path.
void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
  const double half = std::numbers::pi / 2;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -half, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, half);
  cairo_arc(cr, x + radius, y + height - radius, radius, half, 2 * half);
  cairo_arc(cr, x + radius, y + radius, radius, 2 * half, 3 * half);
  cairo_close_path(cr);
}

// textWidth and drawText both select the font here, so the text they measure and draw uses the
// same face, weight and size.
static void selectFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// The width is the string's advance plus one tracking gap between each pair of letters, with none
// after the last. For example, "VARNEL" at tracking 5 adds 5 x 5 = 25.
double textWidth(cairo_t* cr, const char* text, double size, bool bold, double tracking) {
  selectFont(cr, size, bold);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text, &extents);
  const size_t letters = std::strlen(text);
  return extents.x_advance + (letters > 1 ? tracking * static_cast<double>(letters - 1) : 0.0);
}

void drawText(cairo_t* cr, const char* text, double x, double y, double size, bool bold,
              Align align, const Rgb& color, double tracking) {
  const double width = textWidth(cr, text, size, bold, tracking);
  double left = x;
  if (align == Align::kCentre) left = x - width / 2;
  if (align == Align::kRight) left = x - width;
  selectFont(cr, size, bold);
  setColor(cr, color);
  // Untracked text is shown in one call.
  if (tracking == 0.0) {
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, text);
    return;
  }
  // Tracked text is shown one byte at a time. After each letter, left moves on by that letter's
  // own advance plus the tracking.
  char letter[2] = {0, 0};
  for (const char* p = text; *p; ++p) {
    letter[0] = *p;
    cairo_move_to(cr, left, y);
    cairo_show_text(cr, letter);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, letter, &extents);
    left += extents.x_advance + tracking;
  }
}

void paintPanelBase(cairo_t* cr, int width, int height) {
  // The gradient runs from y 0 to the full height, so the top edge gets kPanelTop and the bottom
  // edge kPanelBottom.
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(gradient, 0, kPanelTop.r, kPanelTop.g, kPanelTop.b);
  cairo_pattern_add_color_stop_rgb(gradient, 1, kPanelBottom.r, kPanelBottom.g, kPanelBottom.b);
  cairo_set_source(cr, gradient);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

void paintSection(cairo_t* cr, double x, double y, double width, double height) {
  // Shadow line above, highlight below: the plate sits slightly lower.
  roundedRect(cr, x, y - 1, width, height, 7);
  setColor(cr, kSectionShadow, 0.8);
  cairo_fill(cr);
  roundedRect(cr, x, y + 1, width, height, 7);
  setColor(cr, kSectionEdge, 0.35);
  cairo_fill(cr);
  roundedRect(cr, x, y, width, height, 7);
  setColor(cr, kSectionFill);
  // fill_preserve keeps the rounded path, so the outline strokes exactly the filled shape.
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  setColor(cr, kSectionEdge, 0.6);
  cairo_stroke(cr);
}

}  // namespace artwork
