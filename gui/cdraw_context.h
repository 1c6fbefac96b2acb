// SPDX-License-Identifier: ISC
// Drawing surface handed to views while they paint: a cairo context plus the
// kit's pen state (line width and frame colour) and the clip rectangle.
//
// Views draw in window (logical) pixels. On a high-density screen the
// surface has `scale` device pixels per logical pixel (its cairo device
// scale does the mapping); edges that must stay crisp at scales like 1.5
// are snapped to whole device pixels with snap().
#pragma once

#include "gui/kit_types.h"

typedef struct _cairo cairo_t;

class CDrawContext {
 public:
  // Draws through `cr`, which the caller keeps; `bounds` is the whole
  // surface in logical pixels, `scale` its device pixels per logical pixel.
  CDrawContext(cairo_t* cr, const CRect& bounds, double scale = 1.0);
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
  double getScale() const { return scale; }
  // The logical coordinate nearest to `logical` that falls on a device
  // pixel edge: `logical` itself at whole-number scales.
  double snap(double logical) const;

 private:
  cairo_t* cr;
  CRect bounds;
  CRect clip;
  double scale;
  int lineWidth = 1;
  CColor frameColor{0, 0, 0, 255};
};

// Cairo steps the kit's popups (bubble, menu) share.
void setSourceColour(cairo_t* cr, const CColor& colour);
// The kit's text face, DejaVu Sans, at `size` logical pixels.
void selectKitFont(cairo_t* cr, double size, bool bold);
// A popup's plate: `rect` filled with `fill` and outlined one pixel wide in
// `border`, with rounded corners.
void drawPopupPlate(cairo_t* cr, const CRect& rect, const CColor& fill, const CColor& border);
