// SPDX-License-Identifier: ISC
// One X connection for a whole test process, opened once: Xvfb resets when
// its last client leaves, and a test connecting during a reset is refused.
// Include after GoogleTest and the project's headers: Xlib's macros (None,
// Bool) break them.
#pragma once

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

namespace varnel::test {

// Null where no display can be reached (tests then skip).
inline Display* sharedDisplay() {
  static Display* display = [] {
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (Display* d = XOpenDisplay(nullptr)) return d;
      if (!std::getenv("DISPLAY")) break;
      usleep(100000);
    }
    return static_cast<Display*>(nullptr);
  }();
  return display;
}

}  // namespace varnel::test
