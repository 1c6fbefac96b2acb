// The plug-in's pictures, compiled into the library as PNG bytes so the
// plug-in ships as one file. Identifiers are those of bitmap_ids.h.
#pragma once

#include <cstddef>
#include <span>

struct EmbeddedBitmap {
  int id;
  const unsigned char* png;
  size_t size;
};

// The PNG of bitmap `id`, or null when the library holds no such bitmap.
const EmbeddedBitmap* findEmbeddedBitmap(int id);

// The PNG bytes of bitmap `id`, empty when there is none: the shape of the
// window kit's bitmap loader, which the editor registers.
inline std::span<const unsigned char> embeddedBitmapPng(long id) {
  const EmbeddedBitmap* bitmap = findEmbeddedBitmap(static_cast<int>(id));
  if (!bitmap) return {};
  return {bitmap->png, bitmap->size};
}
