// SPDX-License-Identifier: ISC
// The plug-in's pictures, compiled into the library as PNG bytes so the
// plug-in ships as one file: each drawn for scale 1 and again for scale 2
// (high-density screens). Identifiers are those of bitmap_ids.h.
#pragma once

#include <cstddef>

#include "gui/cbitmap.h"

struct EmbeddedBitmap {
  int id;
  int pixelScale;  // device pixels per logical pixel it was drawn for
  const unsigned char* png;
  size_t size;
};

// The PNG of bitmap `id` drawn for `pixelScale` (1 or 2), or null when the
// library holds no such bitmap.
const EmbeddedBitmap* findEmbeddedBitmap(int id, int pixelScale);

// The window kit's bitmap loader, which the editor registers: the picture
// drawn for scale 2 on any screen above scale 1 (the kit scales it down
// for 1.5), else the one for scale 1.
inline CBitmapSource embeddedBitmapPng(long id, double scale) {
  const EmbeddedBitmap* bitmap = nullptr;
  if (scale > 1.0) bitmap = findEmbeddedBitmap(static_cast<int>(id), 2);
  if (!bitmap) bitmap = findEmbeddedBitmap(static_cast<int>(id), 1);
  if (!bitmap) return {};
  return {{bitmap->png, bitmap->size}, static_cast<double>(bitmap->pixelScale)};
}
