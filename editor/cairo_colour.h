// SPDX-License-Identifier: ISC
// The panel's palette as cairo's source colour, for what the editor draws
// over the panel with vectors.
#pragma once

#include <cairo.h>

#include "resources/palette.h"

namespace varnel {

inline void setColour(cairo_t* cr, const palette::Rgb& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

}  // namespace varnel
