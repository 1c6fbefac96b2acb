// SPDX-License-Identifier: ISC
// Value types and flags shared by every part of the window kit: points and
// rectangles in window pixels, colours, mouse button/modifier flags, key
// presses, knob modes and drawing styles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

struct CPoint {
  int x = 0;
  int y = 0;

  constexpr CPoint() = default;
  constexpr CPoint(int x, int y) : x(x), y(y) {}
  constexpr bool operator==(const CPoint&) const = default;
};

// Half-open rectangle: columns left..right-1, rows top..bottom-1.
struct CRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr CRect() = default;
  constexpr CRect(int left, int top, int right, int bottom)
      : left(left), top(top), right(right), bottom(bottom) {}
  constexpr bool operator==(const CRect&) const = default;

  constexpr int width() const { return right - left; }
  constexpr int height() const { return bottom - top; }
  constexpr bool isEmpty() const { return right <= left || bottom <= top; }
  constexpr bool pointInside(const CPoint& p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  constexpr bool rectOverlap(const CRect& r) const {
    return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
  }
  constexpr CRect intersection(const CRect& r) const {
    CRect out(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
              std::min(bottom, r.bottom));
    return out.isEmpty() ? CRect() : out;
  }
  // Smallest rectangle holding both; an empty rectangle adds nothing.
  constexpr CRect united(const CRect& r) const {
    if (r.isEmpty()) return *this;
    if (isEmpty()) return r;
    return CRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                 std::max(bottom, r.bottom));
  }
};

struct CColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
  constexpr bool operator==(const CColor&) const = default;
};

// The colours of what pops up over the other views (CTextBubble,
// CContextMenu, CTextField). The kit has plain black and white ones; the application
// gives its own, so the kit carries no look of any one application.
struct CPopupColours {
  CColor plate{0, 0, 0, 240};
  CColor border{255, 255, 255, 255};
  CColor text{255, 255, 255, 255};
  CColor dimText{160, 160, 160, 255};  // a menu's heading, a bubble's third line on, a note
  CColor lit{255, 255, 255, 255};      // the menu's row under the pointer, a field's selection
  CColor litText{0, 0, 0, 255};        // the text on them
};

// Mouse button and modifier state passed with every mouse event.
enum CButtonState : long {
  kLButton = 1 << 1,
  kMButton = 1 << 2,
  kRButton = 1 << 3,
  kShift = 1 << 4,
  kControl = 1 << 5,
  kAlt = 1 << 6,
  kApple = 1 << 7,         // the Super/Windows key on Linux
  kDoubleClick = 1 << 10,  // a press that completes a double click
};

// A key press: the X keysym with Shift and NumLock applied, the character
// it types as UTF-8 (empty for keys that type none, such as Return or the
// arrows), and the modifiers held (kShift, kControl, kAlt, kApple).
struct CKeyEvent {
  unsigned long keysym = 0;
  std::string text;
  long modifiers = 0;
};

// The keysyms of the keys the kit's views act on. They are X's own values,
// so a CKeyEvent's keysym compares with them without Xlib's headers.
enum CKeySym : unsigned long {
  kKeyBackSpace = 0xff08,
  kKeyReturn = 0xff0d,
  kKeyEscape = 0xff1b,
  kKeyHome = 0xff50,
  kKeyLeft = 0xff51,
  kKeyRight = 0xff53,
  kKeyEnd = 0xff57,
  kKeyKeypadEnter = 0xff8d,
  kKeyKeypadHome = 0xff95,
  kKeyKeypadLeft = 0xff96,
  kKeyKeypadRight = 0xff98,
  kKeyKeypadEnd = 0xff9c,
  kKeyKeypadDelete = 0xff9f,
  kKeyDelete = 0xffff,
};

// How a knob follows the mouse: the angle of the pointer around the knob's
// centre (circular), or vertical drags (linear).
enum class KnobMode { kCircular, kRelativeCircular, kLinear };

enum CDrawStyle { kDrawStroked = 0 };

enum CMouseEventResult { kMouseEventNotHandled = 0, kMouseEventHandled = 1 };
