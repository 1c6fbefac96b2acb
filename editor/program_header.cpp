// SPDX-License-Identifier: ISC
#include "editor/program_header.h"

#include <cairo.h>

#include "editor/cairo_colour.h"
#include "gui/cdraw_context.h"
#include "gui/cframe.h"
#include "resources/palette.h"

namespace {

using varnel::setColour;

namespace palette = varnel::palette;

constexpr double kPadding = 8.0;
constexpr double kMarkWidth = 7.0;

}  // namespace

// The view starts with an empty rectangle and an empty mouse area, so it takes no room and no
// clicks until setName gives it a name that is not empty.
ProgramHeader::ProgramHeader(const CRect& place, Listener& listener)
    : CView(CRect()), place(place), listener(listener) {
  mouseableArea = CRect();
}

void ProgramHeader::setName(const std::string& text) {
  if (text == shown) return;
  shown = text;
  // The size switches between nothing and `place`, and the mouse area follows it, so a press can
  // only land while a name is shown.
  size = shown.empty() ? CRect() : place;
  mouseableArea = size;
  // The whole of `place` is invalidated rather than `size`, so clearing the name still repaints
  // where the old plate was.
  if (getFrame()) getFrame()->invalidRect(place);
  setDirty(!shown.empty());
}

void ProgramHeader::draw(CDrawContext* context) {
  if (shown.empty()) return;
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  // One device pixel in logical units, for example 0.5 at scale 2; the rectangle is inset by half
  // of it so the one-pixel edge falls on whole device pixels.
  const double pixel = 1.0 / context->getScale();
  cairo_rectangle(cr, size.left + pixel / 2, size.top + pixel / 2, size.width() - pixel,
                  size.height() - pixel);
  setColour(cr, palette::kSectionFill);
  cairo_fill_preserve(cr);
  setColour(cr, palette::kSectionEdge);
  cairo_set_line_width(cr, pixel);
  cairo_stroke(cr);

  // The name, cut short with an ellipsis where it would reach the mark.
  selectKitFont(cr, 10.0, true);
  // Left padding, the gap before the mark, right padding and the mark itself are taken out of the
  // plate's width.
  const double room = size.width() - 3 * kPadding - kMarkWidth;
  std::string text = shown;
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  while (extents.x_advance > room && text.size() > 1) {
    // Bytes are dropped until the last one is not a UTF-8 continuation byte (10xxxxxx), so a whole
    // character goes each time and the ellipsis never splits one.
    do text.pop_back();
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80);
    const std::string cut = text + "\u2026";
    cairo_text_extents(cr, cut.c_str(), &extents);
    // A shortened text is kept, with its ellipsis, only when it fits, which ends the loop;
    // otherwise the next pass cuts one more character from the text without the ellipsis.
    if (extents.x_advance <= room) text = cut;
  }
  setColour(cr, palette::kText);
  cairo_move_to(cr, size.left + kPadding, size.top + size.height() / 2.0 + 3.5);
  cairo_show_text(cr, text.c_str());

  // A small downward triangle: a menu.
  const double cx = size.right - kPadding - kMarkWidth / 2, cy = size.top + size.height() / 2.0;
  cairo_move_to(cr, cx - kMarkWidth / 2, cy - 2);
  cairo_line_to(cr, cx + kMarkWidth / 2, cy - 2);
  cairo_line_to(cr, cx, cy + 2.5);
  cairo_close_path(cr);
  setColour(cr, palette::kAccent);
  cairo_fill(cr);
  cairo_restore(cr);
}

CMouseEventResult ProgramHeader::onMouseDown(CPoint where, long buttons) {
  // Presses are ignored while there is no name, outside the plate, or with neither the left nor
  // the right button.
  if (shown.empty() || !size.pointInside(where) || !(buttons & (kLButton | kRButton)))
    return kMouseEventNotHandled;
  listener.programHeaderPressed();
  return kMouseEventHandled;
}
