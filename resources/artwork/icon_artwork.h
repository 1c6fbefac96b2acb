// SPDX-License-Identifier: ISC
// Varnel's application icon (for `varnel live` in desktop menus): a
// graphite tile with amber band bars under an off-white response curve,
// the editor's look in miniature.
#pragma once

#include <cairo.h>

namespace artwork {

// The icon into `cr`, filling a square of `size` units from the origin.
// Lines keep at least `pixel` units of width, so small sizes stay crisp.
void drawIcon(cairo_t* cr, double size, double pixel);

}  // namespace artwork
