// SPDX-License-Identifier: ISC
// A one-line text entry laid over the other views, for typing an exact
// value in place of a readout. open() shows it with its text all selected,
// as the frame's modal view holding the keyboard focus. Typing replaces the
// selection or goes in at the caret; BackSpace and Delete remove the
// selection or one character; Left, Right, Home and End move the caret
// (with Shift they stretch the selection); Control+A selects everything.
//
// Return (or the keypad's Enter) commits: the listener hears a value change
// with outcome() kCommitted and the field stays open until the listener
// closes it, or shows why it cannot (setMessage). Escape, a press outside
// the field and the window losing the input focus cancel: the field closes
// and the listener hears a value change with outcome() kCancelled.
//
// Closed, it has no size, draws nothing and never takes the mouse.
#pragma once

#include <cstddef>
#include <string>

#include "gui/ccontrol.h"

class CTextField : public CControl {
 public:
  enum Outcome { kNone, kCommitted, kCancelled };
  // The most bytes of UTF-8 the text holds: a typed value never needs
  // more, and nothing typed or held down grows it without bound.
  static constexpr size_t kMaxLength = 32;

  CTextField(CControlListener* listener, long tag);

  // Plate, border, text, the note (dim text) and the selection (lit, with
  // lit text on it).
  void setColours(const CPopupColours& newColours);

  // Shows the field at `where` (logical pixels) holding `text` (without
  // control characters or bytes that are no UTF-8, cut to kMaxLength at a
  // character's end), all selected; takes the modal view and the keyboard
  // focus. Opening an open field starts it afresh there.
  void open(const CRect& where, const std::string& text);
  // Hides the field and gives back the modal view and the keyboard focus,
  // as far as it holds them. Tells nobody.
  void close();
  bool isOpen() const { return opened; }

  const std::string& text() const { return content; }
  // What the listener's latest value change reports; kNone since open().
  Outcome outcome() const { return result; }

  // Shows `note` (such as why the text is no value) in the field instead
  // of the text, until the next key; the text stays, all selected, so
  // typing replaces it. Empty: no note.
  void setMessage(const std::string& note);
  const std::string& message() const { return note; }

  // The caret and the other end of the selection, as byte offsets into
  // text(); the selection lies between them (none when they are equal).
  size_t caret() const { return caretAt; }
  size_t anchor() const { return anchorAt; }
  bool hasSelection() const { return caretAt != anchorAt; }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint where, long buttons) override;
  bool onWheel(CPoint where, float distance, long buttons) override;
  bool onKeyDown(const CKeyEvent& key) override;
  void onFocusLost() override;

 private:
  size_t selectionStart() const;
  size_t selectionEnd() const;
  // Replaces the selection with `typed`, unless the text would grow past
  // kMaxLength.
  void insert(const std::string& typed);
  void eraseSelection();
  // Moves the caret to `offset`; with `stretch` the selection's other end
  // stays, else the selection goes.
  void moveCaret(size_t offset, bool stretch);
  // The byte offset of the character boundary before or after `offset`.
  size_t previousBoundary(size_t offset) const;
  size_t nextBoundary(size_t offset) const;
  // The room for the text inside the border, in logical pixels.
  double textLeft() const;
  double textWidth() const;
  // Scrolls the text sideways so the caret stays in view.
  void keepCaretInView();
  void cancel();
  void changed();

  CPopupColours colours;
  std::string content;
  std::string note;
  size_t caretAt = 0;
  size_t anchorAt = 0;
  double scroll = 0;  // logical pixels of text hidden left of the field
  Outcome result = kNone;
  bool opened = false;
};
