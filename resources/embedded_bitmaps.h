// The plug-in's pictures, compiled into the library as PNG bytes so the
// plug-in ships as one file. Identifiers are those of bitmap_ids.h.
#pragma once

#include <cstddef>

struct EmbeddedBitmap {
  int id;
  const unsigned char* png;
  size_t size;
};

// The PNG of bitmap `id`, or null when the library holds no such bitmap.
const EmbeddedBitmap* findEmbeddedBitmap(int id);
