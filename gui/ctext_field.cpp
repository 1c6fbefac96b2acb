// SPDX-License-Identifier: ISC
#include "gui/ctext_field.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gui/cdraw_context.h"
#include "gui/cframe.h"

namespace {

// Implements a one-line text editor that opens over other views. open() cleans the text and makes
// the field the frame's modal view and keyboard focus, the key and mouse handlers edit content,
// caretAt and anchorAt, and close() gives both back. content holds only printable UTF-8 of at most
// kMaxLength bytes, and caret, anchor and selection stay on character boundaries. After each edit
// changed() recomputes the horizontal scroll so the caret stays visible, measuring with the
// unhinted font draw() uses. Enter reports kCommitted without closing; Escape, focus loss or a
// press outside close first, then report kCancelled.
constexpr double kFieldFontSize = 11.0;
constexpr double kFieldPaddingX = 3.0;   // from the field's edge to the text, border included
constexpr double kFieldMarkInset = 2.0;  // from the top and bottom edges to the selection and caret

// The kit's face without hinted advances, so text measures the same at any
// scale and the caret sits where the drawn text ends.
void selectFieldFont(cairo_t* cr) {
  selectKitFont(cr, kFieldFontSize, false);
  // The context's current options are read first, so only metric hinting changes.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_get_font_options(cr, options);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double advanceInField(cairo_t* cr, const std::string& text, size_t bytes) {
  // bytes is an offset into text; the prefix is copied because cairo takes a NUL-terminated
  // string.
  const std::string part = text.substr(0, bytes);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, part.c_str(), &extents);
  return extents.x_advance;
}

// Text measures the same on any surface: a one-pixel scratch one will do.
class FieldMeasure {
 public:
  FieldMeasure()
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1)), cr(cairo_create(surface)) {
    selectFieldFont(cr);
  }
  ~FieldMeasure() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  FieldMeasure(const FieldMeasure&) = delete;
  FieldMeasure& operator=(const FieldMeasure&) = delete;
  double operator()(const std::string& text, size_t bytes) const {
    return advanceInField(cr, text, bytes);
  }

 private:
  cairo_surface_t* surface;
  cairo_t* cr;
};

// Continuation bytes have the form 10xxxxxx; an offset on one lies inside a character.
bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

// `text` without control characters (the field holds one line) and without
// bytes that are no UTF-8: cairo draws no string that holds one, and the
// context it failed on then draws nothing more.
std::string printableUtf8(const std::string& text) {
  // Indexed by sequence length; a code below its entry was encoded longer than needed and is
  // dropped, as C0 80 decodes to 0, under 0x80.
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // shortest form
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A stray continuation byte or a lead of F8 to FF gives length 0, which is invalid.
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xe0) == 0xc0 ? 2
                          : (lead & 0xf0) == 0xe0 ? 3
                          : (lead & 0xf8) == 0xf0 ? 4
                                                  : 0;
    // Keeps the payload bits of the lead: for length 3, 0xff >> 4 keeps the low four bits.
    uint32_t code = length == 1 ? lead : lead & (0xff >> (length + 1));
    // A sequence cut off by the end of the text is invalid.
    bool valid = length > 0 && i + length <= text.size();
    for (size_t j = 1; valid && j < length; ++j) {
      valid = isContinuation(text[i + j]);
      code = code << 6 | (static_cast<unsigned char>(text[i + j]) & 0x3f);
    }
    // Drops overlong forms, codes past U+10FFFF, surrogates, and the C0 and C1 control codes
    // including DEL.
    valid = valid && code >= kLeast[length] && code <= 0x10ffff &&
            !(code >= 0xd800 && code < 0xe000) && code >= 0x20 && !(code >= 0x7f && code < 0xa0);
    if (valid) out.append(text, i, length);
    // A bad sequence skips one byte only, and the next byte is checked as a fresh start: from the
    // bytes E2 41, the 41 (A) is kept.
    i += valid ? length : 1;
  }
  return out;
}

}  // namespace

CTextField::CTextField(CControlListener* listener, long tag) : CControl(CRect(), listener, tag) {
  mouseableArea = CRect();
}

void CTextField::setColours(const CPopupColours& newColours) {
  colours = newColours;
  setDirty();
}

void CTextField::open(const CRect& where, const std::string& text) {
  CFrame* frame = getFrame();
  // Reopening an open field repaints its old place.
  if (frame && opened) frame->invalidRect(size);
  size = where;
  mouseableArea = where;
  const std::string clean = printableUtf8(text);
  // Cut at kMaxLength bytes, then moved back to the start of any character the cut split, so no
  // partial sequence is kept.
  size_t length = std::min(clean.size(), kMaxLength);
  while (length > 0 && length < clean.size() && isContinuation(clean[length])) --length;
  content = clean.substr(0, length);
  // All the text starts selected with the caret at the end, so typing replaces it.
  anchorAt = 0;
  caretAt = content.size();
  note.clear();
  result = kNone;
  scroll = 0;
  opened = true;
  // With scroll reset to 0, this scrolls just far enough to show the caret at the end.
  keepCaretInView();
  if (frame) {
    frame->setModalView(this);
    // Modal, so presses outside reach the field and cancel it; keyboard focus, so key presses
    // arrive.
    frame->takeKeyboardFocus(this);
  }
  setDirty();
}

void CTextField::close() {
  // Closing a closed field has no effect.
  if (!opened) return;
  opened = false;
  if (CFrame* frame = getFrame()) {
    frame->invalidRect(size);
    // Each is given up only if the field still holds it, so a view that took the modal state or
    // the focus in the meantime keeps it.
    if (frame->getModalView() == this) frame->setModalView(nullptr);
    if (frame->getKeyboardFocus() == this) frame->releaseKeyboardFocus();
  }
  size = CRect();
  mouseableArea = CRect();
  note.clear();
  // Not dirty: with no size it has nothing to paint, and the invalidated old place repaints what
  // lay beneath.
  setDirty(false);
}

void CTextField::setMessage(const std::string& newNote) {
  // A message replaces the text in draw() until the next key, and selects all the text so that
  // typing then replaces it.
  note = printableUtf8(newNote);
  if (!note.empty()) {
    anchorAt = 0;
    caretAt = content.size();
  }
  changed();
}

size_t CTextField::selectionStart() const { return std::min(caretAt, anchorAt); }

size_t CTextField::selectionEnd() const { return std::max(caretAt, anchorAt); }

size_t CTextField::previousBoundary(size_t offset) const {
  if (offset == 0) return 0;
  // Steps back one byte, then over continuation bytes to the lead: from the end of a three-byte
  // character it moves back three.
  --offset;
  while (offset > 0 && isContinuation(content[offset])) --offset;
  return offset;
}

size_t CTextField::nextBoundary(size_t offset) const {
  if (offset >= content.size()) return content.size();
  // Steps forward past the lead and any continuation bytes, stopping at the end of the content.
  ++offset;
  while (offset < content.size() && isContinuation(content[offset])) ++offset;
  return offset;
}

void CTextField::eraseSelection() {
  const size_t start = selectionStart();
  // An empty selection erases nothing and leaves the caret in place.
  content.erase(start, selectionEnd() - start);
  caretAt = anchorAt = start;
}

void CTextField::insert(const std::string& typed) {
  // The selected bytes count as freed, since typing replaces them; text that would pass kMaxLength
  // is refused whole, never cut.
  if (content.size() - (selectionEnd() - selectionStart()) + typed.size() > kMaxLength) return;
  eraseSelection();
  content.insert(caretAt, typed);
  caretAt = anchorAt = caretAt + typed.size();
}

void CTextField::moveCaret(size_t offset, bool stretch) {
  caretAt = offset;
  // With Shift held the anchor stays, and the selection stretches to the new caret.
  if (!stretch) anchorAt = offset;
}

double CTextField::textLeft() const { return size.left + kFieldPaddingX; }

// Never negative, so a field narrower than its padding scrolls against a zero width.
double CTextField::textWidth() const { return std::max(0.0, size.width() - 2 * kFieldPaddingX); }

void CTextField::keepCaretInView() {
  const FieldMeasure measure;
  // Advance of the text before the caret, from the start of the text.
  const double caretX = measure(content, caretAt);
  const double overflow = measure(content, content.size()) - textWidth();
  // Scrolls only as far as needed to put the caret between scroll and scroll plus the visible
  // width: visible 100, caret at 150 and scroll 0 gives scroll 50.
  scroll = std::clamp(scroll, caretX - textWidth(), caretX);
  // Then never before the start, nor past the text's overflow, so text shorter than the field
  // shows from its left edge.
  scroll = std::clamp(scroll, 0.0, std::max(0.0, overflow));
}

void CTextField::changed() {
  keepCaretInView();
  setDirty();
}

void CTextField::cancel() {
  // The result is set before close and valueChanged, so it is in place when the change is
  // reported.
  result = kCancelled;
  close();
  valueChanged();
}

bool CTextField::onKeyDown(const CKeyEvent& key) {
  if (!opened) return false;
  // Any key removes a message and brings the text back.
  if (!note.empty()) {
    note.clear();
    setDirty();
  }
  const bool stretch = (key.modifiers & kShift) != 0;
  switch (key.keysym) {
    case kKeyReturn:
    case kKeyKeypadEnter:
      // The field stays open; whoever hears the change decides whether to close it.
      result = kCommitted;
      valueChanged();
      return true;
    case kKeyEscape:
      cancel();
      return true;
    case kKeyBackSpace:
      // Without a selection, Backspace selects the character before the caret and erases it.
      if (!hasSelection()) anchorAt = previousBoundary(caretAt);
      eraseSelection();
      break;
    case kKeyDelete:
    case kKeyKeypadDelete:
      if (!hasSelection()) anchorAt = nextBoundary(caretAt);
      eraseSelection();
      break;
    case kKeyLeft:
    case kKeyKeypadLeft:
      // A selection collapses to its start rather than moving past it.
      moveCaret(hasSelection() && !stretch ? selectionStart() : previousBoundary(caretAt), stretch);
      break;
    case kKeyRight:
    case kKeyKeypadRight:
      moveCaret(hasSelection() && !stretch ? selectionEnd() : nextBoundary(caretAt), stretch);
      break;
    case kKeyHome:
    case kKeyKeypadHome:
      moveCaret(0, stretch);
      break;
    case kKeyEnd:
    case kKeyKeypadEnd:
      moveCaret(content.size(), stretch);
      break;
    default:
      // Control+A selects all, in either letter case.
      if ((key.modifiers & kControl) && (key.keysym == 'a' || key.keysym == 'A')) {
        anchorAt = 0;
        caretAt = content.size();
        break;
      }
      // With Control, Alt or Super held a key is a shortcut, not text.
      if (key.text.empty() || (key.modifiers & (kControl | kAlt | kApple)) ||
          printableUtf8(key.text) != key.text)
        return false;
      insert(key.text);
      break;
  }
  // Every key handled here rescrolls and repaints, even when nothing changed.
  changed();
  return true;
}

void CTextField::onFocusLost() {
  // Losing the focus, to another window or to another view, cancels an open edit.
  if (opened) cancel();
}

CMouseEventResult CTextField::onMouseDown(CPoint where, long buttons) {
  if (!opened) return kMouseEventNotHandled;
  // A press outside the field cancels the edit and is taken, so the view beneath does not react.
  if (!size.pointInside(where)) {
    cancel();
    return kMouseEventHandled;
  }
  // Presses inside with other buttons are taken but change nothing.
  if (!(buttons & kLButton)) return kMouseEventHandled;
  if (buttons & kDoubleClick) {
    anchorAt = 0;
    caretAt = content.size();
  } else {
    // The character boundary nearest the press.
    const FieldMeasure measure;
    // The press in text coordinates: 0.5 aims at the pixel's centre, and adding scroll undoes the
    // horizontal shift.
    const double x = where.x + 0.5 - textLeft() + scroll;
    size_t nearest = 0;
    // Visits every character boundary including the end; on a tie the earlier boundary stays, as
    // only a strictly closer one replaces it.
    for (size_t offset = 0;; offset = nextBoundary(offset)) {
      if (std::abs(measure(content, offset) - x) < std::abs(measure(content, nearest) - x))
        nearest = offset;
      if (offset == content.size()) break;
    }
    moveCaret(nearest, (buttons & kShift) != 0);
  }
  changed();
  return kMouseEventHandled;
}

bool CTextField::onWheel(CPoint /*where*/, float /*distance*/, long /*buttons*/) {
  return opened;  // nothing under an open field turns
}

void CTextField::draw(CDrawContext* context) {
  if (!opened || !context || size.isEmpty()) return;
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  // Every edge on a device pixel's edge and every line whole device pixels
  // wide, so nothing blurs at a scale like 1.5.
  const double scale = context->getScale();
  // Border width: the whole device pixels in one logical pixel, at least one: at scale 1.5 that is
  // one device pixel (1/1.5 logical), at 2 two device pixels (1 logical).
  const double line = std::max(1.0, std::floor(scale)) / scale;
  const double left = context->snap(size.left), top = context->snap(size.top);
  const double right = context->snap(size.right), bottom = context->snap(size.bottom);
  const double innerWidth = right - left - 2 * line, innerHeight = bottom - top - 2 * line;
  // Even-odd filling of the outer and inner rectangles paints only the ring between them, which is
  // the border.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  if (innerWidth > 0 && innerHeight > 0)
    cairo_rectangle(cr, left + line, top + line, innerWidth, innerHeight);
  setSourceColour(cr, colours.border);
  cairo_fill(cr);
  // Too small for an inside, the field is all border.
  if (innerWidth <= 0 || innerHeight <= 0) {
    cairo_restore(cr);
    return;
  }
  cairo_rectangle(cr, left + line, top + line, innerWidth, innerHeight);
  setSourceColour(cr, colours.plate);
  cairo_fill_preserve(cr);
  // The clip keeps scrolled text, the selection and the caret inside the border.
  cairo_clip(cr);

  selectFieldFont(cr);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  // Puts the middle of the font's ascent-to-descent span on the field's vertical middle.
  const double baseline = (size.top + size.bottom) / 2.0 + (font.ascent - font.descent) / 2.0;
  if (!note.empty()) {
    setSourceColour(cr, colours.dimText);
    cairo_move_to(cr, textLeft(), baseline);
    cairo_show_text(cr, note.c_str());
    cairo_restore(cr);
    return;
  }

  // Where offset 0 of the text lands after scrolling; it may lie left of the visible area.
  const double origin = textLeft() - scroll;
  const double markTop = context->snap(size.top + kFieldMarkInset);
  const double markHeight = context->snap(size.bottom - kFieldMarkInset) - markTop;
  if (hasSelection()) {
    // Selection edges are snapped to device pixels, so the lit band has crisp sides.
    const double from = context->snap(origin + advanceInField(cr, content, selectionStart()));
    const double to = context->snap(origin + advanceInField(cr, content, selectionEnd()));
    cairo_rectangle(cr, from, markTop, to - from, markHeight);
    setSourceColour(cr, colours.lit);
    cairo_fill(cr);
    setSourceColour(cr, colours.text);
    cairo_move_to(cr, origin, baseline);
    cairo_show_text(cr, content.c_str());
    // The selected part again, over the lit colour.
    cairo_rectangle(cr, from, markTop, to - from, markHeight);
    // Intersected with the inner clip set earlier, this limits the second text pass to the band.
    cairo_clip(cr);
    setSourceColour(cr, colours.litText);
    cairo_move_to(cr, origin, baseline);
    cairo_show_text(cr, content.c_str());
  } else {
    setSourceColour(cr, colours.text);
    cairo_move_to(cr, origin, baseline);
    cairo_show_text(cr, content.c_str());
    const double x = context->snap(origin + advanceInField(cr, content, caretAt));
    // The caret is one border line wide, in the text colour that is still set.
    cairo_rectangle(cr, x, markTop, line, markHeight);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}
