// A picture loaded by integer resource identifier. The kit holds no
// pictures of its own: the plug-in registers a loader (setLoader) that
// gives the PNG bytes of an identifier. A missing or unreadable bitmap, or
// one asked for before any loader is registered, loads as an empty one
// (size 0 x 0) that draws nothing.
#pragma once

#include <span>

#include "gui/cbase_object.h"
#include "gui/kit_types.h"

typedef struct _cairo_surface cairo_surface_t;
class CDrawContext;

// The PNG bytes of bitmap `resourceId`, or an empty span when there is no
// such bitmap. The bytes must stay valid for as long as the program runs.
using CBitmapLoader = std::span<const unsigned char> (*)(long resourceId);

class CBitmap : public CBaseObject {
 public:
  // Replaces the loader for every bitmap created from now on (null: none).
  // Safe to call from any thread; usually called once before the first
  // window opens.
  static void setLoader(CBitmapLoader loader);

  explicit CBitmap(long resourceId);
  ~CBitmap() override;

  int getWidth() const { return width; }
  int getHeight() const { return height; }
  bool isLoaded() const { return surface != nullptr; }

  // Copies the bitmap's pixels starting at `offset` into `destination`,
  // opaque, clipped to the destination rectangle.
  void draw(CDrawContext* context, const CRect& destination, const CPoint& offset = CPoint());

 private:
  cairo_surface_t* surface = nullptr;
  int width = 0;
  int height = 0;
};
