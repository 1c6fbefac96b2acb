#include "gui/cdraw_context.h"

#include <cairo.h>

#include <cmath>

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
  cairo_set_source_rgba(cr, frameColor.red / 255.0, frameColor.green / 255.0,
                        frameColor.blue / 255.0, frameColor.alpha / 255.0);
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
