// SPDX-License-Identifier: ISC
// The background picture (bitmap 10000).
#pragma once

#include <cairo.h>

namespace artwork {

// The panel without knobs: header, section plates, every knob's label, the
// information button and the footer hint. Knob strips are cut from it.
// `scale`: device pixels per logical pixel.
cairo_surface_t* drawPanel(double scale);

// The background: the panel with every knob at its lowest frame, at the
// panel's scale.
cairo_surface_t* drawBackground(cairo_surface_t* panel);

}  // namespace artwork
