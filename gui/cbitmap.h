// A picture loaded by integer resource identifier from the bitmaps embedded
// in the library. A missing or unreadable bitmap loads as an empty one
// (size 0 x 0) that draws nothing.
#pragma once

#include "gui/cbase_object.h"
#include "gui/kit_types.h"

typedef struct _cairo_surface cairo_surface_t;
class CDrawContext;

class CBitmap : public CBaseObject {
 public:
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
