// SPDX-License-Identifier: ISC
// The knob drawing and its film strips.
#pragma once

#include <cairo.h>

#include "resources/panel_layout.h"

namespace artwork {

// A knob centred at (x, y) showing `value` (0..1): value arc over a dark
// track from lower left clockwise to lower right, machined body, pointer.
void drawKnob(cairo_t* cr, double x, double y, double value);

// The 55 x 1782 strip of the knob at `place`: each of the 33 frames is the
// panel under the knob with the knob drawn at value frame / 32 on top, so
// the strip can be drawn opaque. At the panel's scale.
cairo_surface_t* makeKnobStrip(cairo_surface_t* panel, varnel::layout::KnobPlace place);

}  // namespace artwork
