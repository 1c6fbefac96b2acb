// SPDX-License-Identifier: ISC
#include "gui/ctext_bubble.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "gui/cdraw_context.h"
#include "gui/cframe.h"

namespace {

// Sizes and paints a text bubble with cairo. measure() takes the widest line's advance, with each
// line in its own weight, on a scratch surface, and show() puts that size at the given corner.
// show() invalidates the old rectangle through the frame before resizing, and the view's dirty
// flag covers the new one. draw() paints the plate, then one line per kLineHeight.
constexpr double kBubbleFontSize = 10.0;
constexpr double kLineHeight = 13.0;
constexpr double kPaddingX = 6.0;
constexpr double kPaddingY = 4.0;

void selectBubbleFont(cairo_t* cr, bool bold) { selectKitFont(cr, kBubbleFontSize, bold); }

double advanceOf(cairo_t* cr, const std::string& line, bool bold) {
  selectBubbleFont(cr, bold);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, line.c_str(), &extents);
  return extents.x_advance;
}

}  // namespace

CTextBubble::CTextBubble() : CView(CRect()) { mouseableArea = CRect(); }

void CTextBubble::setColours(const CPopupColours& newColours) {
  colours = newColours;
  setDirty();
}

CPoint CTextBubble::measure(const std::vector<std::string>& lines) {
  if (lines.empty()) return CPoint();
  // Text measures the same on any surface: a one-pixel scratch one will do.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  double widest = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    widest = std::max(widest, advanceOf(cr, lines[i], i == 0));
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  // Padding on both sides: a widest line of 50.3 pixels with two lines gives 63 by 34.
  return CPoint(static_cast<int>(std::ceil(widest + 2 * kPaddingX)),
                static_cast<int>(std::ceil(lines.size() * kLineHeight + 2 * kPaddingY)));
}

void CTextBubble::show(const std::vector<std::string>& newLines, CPoint where) {
  // The same text at the same corner, or an empty bubble staying empty, needs no repaint.
  if (newLines == lines && (lines.empty() || (size.left == where.x && size.top == where.y))) return;
  if (getFrame()) getFrame()->invalidRect(size);
  lines = newLines;
  const CPoint extent = measure(lines);
  size = lines.empty() ? CRect() : CRect(where.x, where.y, where.x + extent.x, where.y + extent.y);
  // An empty bubble is not marked dirty; the old place invalidated above is enough.
  setDirty(!lines.empty());
}

void CTextBubble::draw(CDrawContext* context) {
  if (lines.empty() || !context) return;
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  drawPopupPlate(cr, size, colours.plate, colours.border);

  // The first baseline sits 3 pixels above the bottom of the first line's band, which starts below
  // the top padding.
  double baseline = size.top + kPaddingY + kLineHeight - 3;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The font is chosen again for each line, because only the first line is bold.
    selectBubbleFont(cr, i == 0);
    setSourceColour(cr, i < 2 ? colours.text : colours.dimText);
    cairo_move_to(cr, size.left + kPaddingX, baseline);
    cairo_show_text(cr, lines[i].c_str());
    baseline += kLineHeight;
  }
  cairo_restore(cr);
}
