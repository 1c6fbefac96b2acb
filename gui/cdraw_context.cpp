// SPDX-License-Identifier: ISC
#include "gui/cdraw_context.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

CDrawContext::CDrawContext(cairo_t* cr, const CRect& bounds, double scale)
    : cr(cr), bounds(bounds), clip(bounds), scale(scale) {
  cairo_save(cr);
}

CDrawContext::~CDrawContext() { cairo_restore(cr); }

void CDrawContext::drawRect(const CRect& rect, CDrawStyle /*style*/) {
  if (lineWidth <= 0 || rect.width() < lineWidth || rect.height() < lineWidth) return;
  // A pen of width w centred w/2 inside the edge covers exactly the
  // rectangle's outermost w pixels, without antialiasing.
  const double inset = lineWidth / 2.0;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, lineWidth);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  setSourceColour(cr, frameColor);
  cairo_rectangle(cr, rect.left + inset, rect.top + inset, rect.width() - lineWidth,
                  rect.height() - lineWidth);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CDrawContext::setClipRect(const CRect& rect) {
  clip = rect.intersection(bounds);
  cairo_reset_clip(cr);
  // On device pixel edges, so a clip at a fractional scale does not blend
  // its border pixels with what was there before.
  const double left = snap(clip.left);
  const double top = snap(clip.top);
  cairo_rectangle(cr, left, top, snap(clip.right) - left, snap(clip.bottom) - top);
  cairo_clip(cr);
}

double CDrawContext::snap(double logical) const { return std::round(logical * scale) / scale; }

void setSourceColour(cairo_t* cr, const CColor& colour) {
  cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                        colour.alpha / 255.0);
}

void selectKitFont(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

void drawPopupPlate(cairo_t* cr, const CRect& rect, const CColor& fill, const CColor& border) {
  // Along the centres of the edge pixels, so the one-pixel outline is crisp.
  const double left = rect.left + 0.5, top = rect.top + 0.5;
  const double right = rect.right - 0.5, bottom = rect.bottom - 0.5;
  const double half = std::numbers::pi / 2;
  const double r = 3.0;
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - r, top + r, r, -half, 0);
  cairo_arc(cr, right - r, bottom - r, r, 0, half);
  cairo_arc(cr, left + r, bottom - r, r, half, 2 * half);
  cairo_arc(cr, left + r, top + r, r, 2 * half, 3 * half);
  cairo_close_path(cr);
  setSourceColour(cr, fill);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  setSourceColour(cr, border);
  cairo_stroke(cr);
}
