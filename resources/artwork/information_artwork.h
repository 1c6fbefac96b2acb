// The information picture (bitmap 10018): product, vendor, version, what
// each control does, how MIDI learn works and how to close the page.
#pragma once

#include <cairo.h>

namespace artwork {

cairo_surface_t* drawInformation();

}  // namespace artwork
