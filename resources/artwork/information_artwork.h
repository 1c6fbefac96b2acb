// SPDX-License-Identifier: ISC
// The information picture (bitmap 10018): product, vendor, version, what
// each control does, how MIDI learn works and how to close the page.
#pragma once

#include <cairo.h>

namespace artwork {

// `scale`: device pixels per logical pixel.
cairo_surface_t* drawInformation(double scale);

}  // namespace artwork
