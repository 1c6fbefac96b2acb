// SPDX-License-Identifier: ISC
// Pointer input sent straight to one window (XSendEvent) rather than moved
// through the X server's shared pointer, so tests running in parallel
// cannot disturb each other, and with a chosen server time, so double
// clicks are told apart without waiting on the clock. Include it after
// GoogleTest: Xlib's macros (None, Bool...) would break its headers.
#pragma once

#include <X11/Xlib.h>

namespace varnel::test {

// A ButtonPress or ButtonRelease of `button` (Button1..Button3), or a
// MotionNotify (`button` unused), at window coordinates (x, y), with
// `state` the buttons and modifiers held and `time` the server's time in
// milliseconds (0: none). Queued, not synced.
inline void sendPointerEvent(Display* display, Window window, int type, int x, int y,
                             unsigned state, unsigned button, unsigned long time = 0) {
  XEvent e = {};
  // The motion and button records share their leading fields.
  e.xbutton.type = type;
  e.xbutton.send_event = True;
  e.xbutton.display = display;
  e.xbutton.window = window;
  e.xbutton.root = DefaultRootWindow(display);
  e.xbutton.time = time;
  e.xbutton.x = e.xbutton.x_root = x;
  e.xbutton.y = e.xbutton.y_root = y;
  e.xbutton.state = state;
  e.xbutton.same_screen = True;
  if (type != MotionNotify) e.xbutton.button = button;
  const long mask = type == MotionNotify  ? PointerMotionMask
                    : type == ButtonPress ? ButtonPressMask
                                          : ButtonReleaseMask;
  XSendEvent(display, window, True, mask, &e);
}

}  // namespace varnel::test
