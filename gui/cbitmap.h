// SPDX-License-Identifier: ISC
// A picture loaded by integer resource identifier. The kit holds no
// pictures of its own: the plug-in registers a loader (setLoader) that
// gives the PNG bytes of an identifier. A missing or unreadable bitmap, or
// one asked for before any loader is registered, loads as an empty one
// (size 0 x 0) that draws nothing.
//
// Sizes are in logical (window) pixels. A bitmap made for a high-density
// screen holds `scale` device pixels per logical pixel: the loader may
// offer a picture drawn for that density; any other picture is resampled
// once while loading, so drawing never stretches pixels.
#pragma once

#include <span>

#include "gui/cbase_object.h"
#include "gui/kit_types.h"

typedef struct _cairo_surface cairo_surface_t;
class CDrawContext;

// PNG bytes and the density they were drawn for (device pixels per logical
// pixel). Empty bytes: no such bitmap.
struct CBitmapSource {
  std::span<const unsigned char> png;
  double pixelScale = 1.0;
};

// The best picture of `resourceId` for a screen of `scale` device pixels per
// logical pixel. The bytes must stay valid for as long as the program runs.
using CBitmapLoader = CBitmapSource (*)(long resourceId, double scale);

class CBitmap : public CBaseObject {
 public:
  // Replaces the loader for every bitmap created from now on (null: none).
  // Safe to call from any thread; usually called once before the first
  // window opens.
  static void setLoader(CBitmapLoader loader);

  explicit CBitmap(long resourceId, double scale = 1.0);
  ~CBitmap() override;

  // Logical size.
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  bool isLoaded() const { return surface != nullptr; }
  // Device pixels per logical pixel of the loaded picture.
  double getScale() const { return scale; }
  // The pixels as drawn (device pixels; null when not loaded).
  cairo_surface_t* getSurface() const { return surface; }

  // Copies the bitmap's pixels starting at `offset` into `destination`,
  // opaque, clipped to the destination rectangle.
  void draw(CDrawContext* context, const CRect& destination, const CPoint& offset = CPoint());

 private:
  cairo_surface_t* surface = nullptr;
  double scale = 1.0;
  int width = 0;
  int height = 0;
};
