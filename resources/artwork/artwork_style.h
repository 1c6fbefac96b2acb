// SPDX-License-Identifier: ISC
// The look shared by every Varnel picture: the palette (from
// resources/palette.h), fonts and small drawing helpers for the artwork
// generator.
#pragma once

#include <cairo.h>

#include "resources/palette.h"

namespace artwork {

using varnel::palette::kAccent;
using varnel::palette::kDimText;
using varnel::palette::kPanelBottom;
using varnel::palette::kPanelTop;
using varnel::palette::kSectionEdge;
using varnel::palette::kSectionFill;
using varnel::palette::kSectionShadow;
using varnel::palette::kText;
using varnel::palette::kTrack;
using varnel::palette::Rgb;

enum class Align { kLeft, kCentre, kRight };

// An opaque picture of `width` x `height` logical pixels holding `scale`
// device pixels per logical pixel: everything is drawn in logical
// coordinates, and pictures of the same scale combine pixel for pixel.
cairo_surface_t* createPicture(int width, int height, double scale);
double scaleOf(cairo_surface_t* picture);

void setColor(cairo_t* cr, const Rgb& color, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);

// Draws `text` with its baseline at y; `tracking` adds space between letters.
void drawText(cairo_t* cr, const char* text, double x, double y, double size, bool bold,
              Align align, const Rgb& color, double tracking = 0.0);
double textWidth(cairo_t* cr, const char* text, double size, bool bold, double tracking = 0.0);

// The panel's base: vertical graphite gradient over the whole surface.
void paintPanelBase(cairo_t* cr, int width, int height);
// A recessed section plate.
void paintSection(cairo_t* cr, double x, double y, double width, double height);

}  // namespace artwork
