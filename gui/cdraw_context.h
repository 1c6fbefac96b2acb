// Drawing surface handed to views while they paint: a cairo context plus the
// kit's pen state (line width and frame colour) and the clip rectangle.
#pragma once

#include "gui/kit_types.h"

typedef struct _cairo cairo_t;

class CDrawContext {
 public:
  // Draws through `cr`, which the caller keeps; `bounds` is the whole surface.
  CDrawContext(cairo_t* cr, const CRect& bounds);
  ~CDrawContext();
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  void setLineWidth(int width) { lineWidth = width; }
  int getLineWidth() const { return lineWidth; }
  void setFrameColor(const CColor& color) { frameColor = color; }
  CColor getFrameColor() const { return frameColor; }

  // Outlines the inside edge of `rect`: for a one-pixel pen the columns
  // left and right-1 and the rows top and bottom-1.
  void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);

  // Limits all drawing to `rect` (within the surface) until changed again.
  void setClipRect(const CRect& rect);
  CRect getClipRect() const { return clip; }

  cairo_t* getCairo() const { return cr; }

 private:
  cairo_t* cr;
  CRect bounds;
  CRect clip;
  int lineWidth = 1;
  CColor frameColor{0, 0, 0, 255};
};
