// SPDX-License-Identifier: ISC
#include "gui/ccontext_menu.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "gui/cdraw_context.h"
#include "gui/cframe.h"

namespace {

constexpr double kMenuFontSize = 11.0;
// Layout sizes in logical pixels: one row per entry, plus the heading's strip when there is a
// heading.
constexpr int kRowHeight = 20;
constexpr int kHeadingHeight = 18;
constexpr int kPadding = 4;       // around the rows, inside the border
constexpr int kCheckColumn = 22;  // left of each entry's text
constexpr int kRightMargin = 14;  // right of the widest text
constexpr int kMinimumWidth = 96;

void selectMenuFont(cairo_t* cr, bool bold) { selectKitFont(cr, kMenuFontSize, bold); }

}  // namespace

// Starts closed, with an empty size and mouse area, so it takes no clicks until popup() gives it a
// place.
CContextMenu::CContextMenu(CControlListener* listener, long tag)
    : CControl(CRect(), listener, tag) {
  mouseableArea = CRect();
}

void CContextMenu::setColours(const CPopupColours& newColours) {
  colours = newColours;
  setDirty();
}

// Does not mark the menu for repainting; the new heading shows at the next draw.
void CContextMenu::setHeading(const std::string& text) { heading = text; }

void CContextMenu::setEntries(const std::vector<std::string>& texts) {
  entries = texts;
  // A check mark on an entry that no longer exists is dropped.
  if (checked >= static_cast<int>(entries.size())) checked = kNone;
}

void CContextMenu::setChecked(int index) {
  // Any index out of range, negatives included, clears the mark.
  checked = index >= 0 && index < static_cast<int>(entries.size()) ? index : kNone;
  setDirty();
}

void CContextMenu::setToggled(int index, bool on) {
  // Only one entry can be the toggled one; each call replaces the last.
  toggled = index >= 0 && index < static_cast<int>(entries.size()) ? index : kNone;
  toggledOn = on;
  setDirty();
}

// Width is the widest entry text plus the check column, with the bold heading indented by half
// that column, then the right margin, the minimum width and padding on both sides. For example, a
// widest advance of 60 gives 22 + 60 = 82, plus 14 is 96, which meets the minimum, so the width is
// 104. A heading with three entries gives a height of 8 + 18 + 60 = 86.
CPoint CContextMenu::extent() const {
  // Text measures the same on any surface: a one-pixel scratch one will do.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  double widest = 0;
  cairo_text_extents_t extents;
  for (const std::string& entry : entries) {
    // The font is selected again for each entry because the heading's bold font is selected after
    // the loop.
    selectMenuFont(cr, false);
    cairo_text_extents(cr, entry.c_str(), &extents);
    widest = std::max(widest, kCheckColumn + extents.x_advance);
  }
  if (!heading.empty()) {
    selectMenuFont(cr, true);
    cairo_text_extents(cr, heading.c_str(), &extents);
    widest = std::max(widest, kCheckColumn / 2.0 + extents.x_advance);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  const int width = std::max(kMinimumWidth, static_cast<int>(std::ceil(widest)) + kRightMargin);
  const int height = 2 * kPadding + (heading.empty() ? 0 : kHeadingHeight) +
                     static_cast<int>(entries.size()) * kRowHeight;
  return CPoint(width + 2 * kPadding, height);
}

void CContextMenu::popup(CPoint where) {
  if (entries.empty()) return;
  CFrame* frame = getFrame();
  const CPoint menuSize = extent();
  // Without a frame, the bounds are the menu's own rectangle at `where`, so the clamping below
  // leaves it in place.
  CRect bounds = frame ? frame->getViewSize()
                       : CRect(where.x, where.y, where.x + menuSize.x, where.y + menuSize.y);
  // Clamps against the right edge first and the left edge last, so a menu wider than the frame
  // sticks to the left: with a frame of 0..300, a width of 104 and x = 250, left becomes min(250,
  // 196) = 196.
  const int left = std::max(bounds.left, std::min(where.x, bounds.right - menuSize.x));
  const int top = std::max(bounds.top, std::min(where.y, bounds.bottom - menuSize.y));
  // Invalidates the old rectangle before `size` is moved, so nothing stale stays on screen.
  if (frame) frame->invalidRect(size);
  size = CRect(left, top, left + menuSize.x, top + menuSize.y);
  mouseableArea = size;
  open = true;
  // Placed after `size` is set, because entryRect depends on it; this lights the row under the
  // press that opened the menu.
  highlighted = entryAt(where);
  // As the modal view, the menu gets the frame's mouse events, including presses outside it that
  // close it.
  if (frame) frame->setModalView(this);
  setDirty();
}

void CContextMenu::close() {
  if (!open) return;
  CFrame* frame = getFrame();
  if (frame) {
    // Repaints the area it covered, and releases the modal slot only if this menu still holds it.
    frame->invalidRect(size);
    if (frame->getModalView() == this) frame->setModalView(nullptr);
  }
  open = false;
  highlighted = kNone;
  size = CRect();
  mouseableArea = CRect();
  setDirty(false);
}

CRect CContextMenu::entryRect(int index) const {
  if (!open || index < 0 || index >= static_cast<int>(entries.size())) return CRect();
  // Rows stack below the top padding and, when present, the heading strip.
  const int top = size.top + kPadding + (heading.empty() ? 0 : kHeadingHeight) + index * kRowHeight;
  return CRect(size.left + kPadding, top, size.right - kPadding, top + kRowHeight);
}

int CContextMenu::entryAt(CPoint where) const {
  for (int i = 0; i < static_cast<int>(entries.size()); ++i)
    if (entryRect(i).pointInside(where)) return i;
  return kNone;
}

void CContextMenu::setHighlighted(int index) {
  if (index == highlighted) return;
  highlighted = index;
  setDirty();
}

CMouseEventResult CContextMenu::onMouseDown(CPoint where, long buttons) {
  if (!open) return kMouseEventNotHandled;
  // The press is taken whatever it is; only a left or right press on a row counts as a choice.
  const int entry = (buttons & (kLButton | kRButton)) ? entryAt(where) : kNone;
  // Closed before the listener hears, so a listener that reads isOpen() sees the menu closed.
  close();
  if (entry != kNone) {
    chosen = entry;
    valueChanged();
  }
  return kMouseEventHandled;
}

CMouseEventResult CContextMenu::onMouseMoved(CPoint where, long /*buttons*/) {
  if (!open) return kMouseEventNotHandled;
  setHighlighted(entryAt(where));
  return kMouseEventHandled;
}

bool CContextMenu::onWheel(CPoint /*where*/, float /*distance*/, long /*buttons*/) {
  // Swallows wheel turns while open, so the controls under the menu do not move.
  return open;  // nothing under an open menu turns
}

void CContextMenu::draw(CDrawContext* context) {
  if (!open || !context) return;
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  drawPopupPlate(cr, size, colours.plate, colours.border);

  if (!heading.empty()) {
    selectMenuFont(cr, true);
    setSourceColour(cr, colours.dimText);
    cairo_move_to(cr, size.left + kPadding + kCheckColumn / 2.0, size.top + kPadding + 13);
    cairo_show_text(cr, heading.c_str());
  }
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const CRect row = entryRect(i);
    const bool lit = i == highlighted;
    if (lit) {
      // The lit row is filled at snapped edges, the same way bitmaps are drawn, so it lines up
      // with device pixels at fractional scales.
      cairo_rectangle(cr, context->snap(row.left), context->snap(row.top),
                      context->snap(row.right) - context->snap(row.left),
                      context->snap(row.bottom) - context->snap(row.top));
      setSourceColour(cr, colours.lit);
      cairo_fill(cr);
    }
    const CColor& ink = lit ? colours.litText : colours.text;
    // The mark is stroked in the border colour, or in the lit text colour on the lit row, for the
    // checked entry and the toggled one alike.
    if (i == checked || isToggled(i)) {
      const double x = row.left + 6, y = row.top + row.height() / 2.0;
      cairo_move_to(cr, x, y);
      cairo_line_to(cr, x + 3.5, y + 4);
      cairo_line_to(cr, x + 10, y - 4.5);
      cairo_set_line_width(cr, 1.8);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      setSourceColour(cr, lit ? colours.litText : colours.border);
      cairo_stroke(cr);
    }
    // The checked entry's text is bold.
    selectMenuFont(cr, i == checked);
    setSourceColour(cr, ink);
    cairo_move_to(cr, row.left + kCheckColumn, row.top + 14);
    cairo_show_text(cr, entries[i].c_str());
  }
  cairo_restore(cr);
}
