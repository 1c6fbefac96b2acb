// SPDX-License-Identifier: ISC
#include "editor/compare_buttons.h"

#include <cairo.h>

#include <numbers>

#include "editor/cairo_colour.h"
#include "gui/cdraw_context.h"
#include "resources/palette.h"

namespace {

using varnel::setColour;

namespace palette = varnel::palette;

// Space between A and B, and between the two rows, in logical pixels.
constexpr int kGap = 4;

}  // namespace

CompareButtons::CompareButtons(const CRect& size, Listener& listener)
    : CView(size), listener(listener) {}

void CompareButtons::setActive(Button set) {
  // kNone and kCopy are not sets and are ignored; an unchanged set skips the repaint.
  if (set != kA && set != kB) return;
  if (set == lit) return;
  lit = set;
  setDirty();
}

// A and B side by side on the upper row, A→B across the lower one.
CRect CompareButtons::buttonRect(Button button) const {
  // Example: a 100 by 40 view gives rowHeight (40-4)/2 = 18 and half (100-4)/2 = 48. A then spans
  // x 0..48 and B 52..100, both at y 0..18, and A→B spans the full width at y 22..40.
  const int rowHeight = (size.height() - kGap) / 2;
  const int half = (size.width() - kGap) / 2;
  switch (button) {
    case kA:
      return CRect(size.left, size.top, size.left + half, size.top + rowHeight);
    case kB:
      return CRect(size.right - half, size.top, size.right, size.top + rowHeight);
    case kCopy:
      return CRect(size.left, size.bottom - rowHeight, size.right, size.bottom);
    default:
      return CRect();
  }
}

void CompareButtons::draw(CDrawContext* context) {
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  // One device pixel in logical units: at scale 2 it is 0.5, so the stroke below is one screen
  // pixel wide at every scale.
  const double pixel = 1.0 / context->getScale();
  for (Button button : {kA, kB, kCopy}) {
    const CRect r = buttonRect(button);
    const bool on = button == lit;
    // A plate with rounded corners, its edge on whole device pixels.
    const double x = r.left + pixel / 2, y = r.top + pixel / 2;
    const double w = r.width() - pixel, h = r.height() - pixel, radius = 3.0;
    // A fresh sub-path clears the current point left by the previous button's text, so no line
    // joins it to the first arc.
    cairo_new_sub_path(cr);
    // Four quarter arcs go clockwise from the top-right corner; with cairo's y axis pointing down,
    // angle -π/2 is straight up.
    cairo_arc(cr, x + w - radius, y + radius, radius, -std::numbers::pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, std::numbers::pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, std::numbers::pi / 2, std::numbers::pi);
    cairo_arc(cr, x + radius, y + radius, radius, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(cr);
    setColour(cr, on ? palette::kAccent : palette::kSectionFill);
    // Keeps the path, so the same outline is stroked next.
    cairo_fill_preserve(cr);
    setColour(cr, on ? palette::kAccent : palette::kSectionEdge);
    cairo_set_line_width(cr, pixel);
    cairo_stroke(cr);

    const char* text = button == kA ? "A" : button == kB ? "B" : "A\u2192B";
    selectKitFont(cr, 9.0, true);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    setColour(cr, on ? palette::kPopupPlate : palette::kText);
    // Centred horizontally by advance width. The baseline sits half the glyph height below the
    // middle, so the ink is roughly centred vertically.
    cairo_move_to(cr, r.left + (r.width() - extents.x_advance) / 2,
                  r.top + (r.height() + extents.height) / 2);
    cairo_show_text(cr, text);
  }
  // The save and restore keep the colour, line width and font set here out of the context's later
  // drawing.
  cairo_restore(cr);
}

CMouseEventResult CompareButtons::onMouseDown(CPoint where, long buttons) {
  // Only the left button counts. The lit button is not changed here; the listener decides that
  // through setActive.
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  for (Button button : {kA, kB, kCopy}) {
    if (buttonRect(button).pointInside(where)) {
      listener.comparePressed(button);
      return kMouseEventHandled;
    }
  }
  // A press in the gaps between buttons reports not handled.
  return kMouseEventNotHandled;
}
