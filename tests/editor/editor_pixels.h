// SPDX-License-Identifier: ISC
// What Varnel's window shows, read back from the X server: the film frame
// each knob shows, the highlight outline, and how far the window is from a
// committed picture. `window` is the host's window holding the editor at
// its top left corner. `scale` 2: the window drawn at twice the density,
// compared with the pictures drawn for it; knobs are still named by their
// logical places.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "tests/editor/x_session.h"

namespace varnel::test {

constexpr Rgb kWhite{255, 255, 255};

// The film frame a value shows: 33 frames from 0 to 1.
int expectedFrame(float value);

// The strip frame knob `knob` shows (its outline row and column aside), or -1.
int drawnFrame(Display* display, Window window, int knob, int scale = 1);

// True when the knob's outermost pixels (the outermost `scale` rings of
// device pixels) are all `colour`.
bool outlined(Display* display, Window window, int knob, Rgb colour = kWhite, int scale = 1);
std::vector<int> outlinedKnobs(Display* display, Window window, int scale = 1);

// Pixels of the window that differ from `picture`, outside the live parts
// (the knobs, the response view, the A/B buttons, the program name) when
// `skipKnobs`, and outside knob
// `exceptKnob` (its outline) if given.
int differencesFrom(Display* display, Window window, const Picture& picture, bool skipKnobs,
                    int exceptKnob = -1, int scale = 1);

}  // namespace varnel::test
