// SPDX-License-Identifier: ISC
// Choosing the editor's scale as a user does, for the tests of every
// format: a right click on the panel opens the menu of scales, a left click
// on an entry chooses it. The clicks are sent to the editor's own window
// (XSendEvent), not through the shared pointer, so tests running in
// parallel cannot disturb them.
#pragma once

#include <X11/Xlib.h>

#include <cmath>
#include <functional>

#include "tests/support/sent_pointer.h"

namespace varnel::test {

// Where the menu is opened: the panel left of the bands, between the low
// pass and bandwidth knobs (no knob, caption or readout; logical pixels).
constexpr int kMenuClickX = 60;
constexpr int kMenuClickY = 260;
// The entries of the menu opened there: 0 is 100 %, 1 is 150 %, 2 is
// 200 %. Below a heading, one 20-pixel row each (as CContextMenu lays them
// out; the editor tests check that these points are on the entries).
constexpr int kMenuEntryX = kMenuClickX + 40;
constexpr int menuEntryY(int entry) { return kMenuClickY + 4 + 18 + 20 * entry + 10; }

// Sends a press and release of `button` at logical (x, y) of an editor
// window drawn at `scale`, then runs `idle`: both arrive at the old scale,
// as they would from a user's quick click.
inline void sendClick(Display* display, Window window, int x, int y, double scale, unsigned button,
                      const std::function<void()>& idle) {
  const unsigned mask = button == Button3 ? Button3Mask : Button1Mask;
  const int deviceX = static_cast<int>(std::lround(x * scale + scale / 2));
  const int deviceY = static_cast<int>(std::lround(y * scale + scale / 2));
  for (const int type : {ButtonPress, ButtonRelease})
    sendPointerEvent(display, window, type, deviceX, deviceY, type == ButtonPress ? 0 : mask,
                     button);
  XSync(display, False);
  idle();
}

// Opens the menu in the editor window `window` (drawn at `scale`) and
// chooses `entry`.
inline void chooseScaleEntry(Display* display, Window window, double scale, int entry,
                             const std::function<void()>& idle) {
  sendClick(display, window, kMenuClickX, kMenuClickY, scale, Button3, idle);
  sendClick(display, window, kMenuEntryX, menuEntryY(entry), scale, Button1, idle);
}

}  // namespace varnel::test
