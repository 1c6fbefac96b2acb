// The background picture (bitmap 10000).
#pragma once

#include <cairo.h>

namespace artwork {

// The panel without knobs: header, section plates, every knob's label, the
// information button and the footer hint. Knob strips are cut from it.
cairo_surface_t* drawPanel();

// The background: the panel with every knob at its lowest frame.
cairo_surface_t* drawBackground(cairo_surface_t* panel);

}  // namespace artwork
