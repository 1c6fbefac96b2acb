// The look shared by every Varnel picture: palette, fonts and small drawing
// helpers for the artwork generator.
#pragma once

#include <cairo.h>

namespace artwork {

struct Rgb {
  double r, g, b;
};

// Palette: graphite panel, warm off-white text, one amber accent.
constexpr Rgb kPanelTop{0.145, 0.161, 0.180};
constexpr Rgb kPanelBottom{0.086, 0.098, 0.110};
constexpr Rgb kSectionFill{0.125, 0.141, 0.161};
constexpr Rgb kSectionEdge{0.235, 0.259, 0.290};
constexpr Rgb kSectionShadow{0.040, 0.045, 0.052};
constexpr Rgb kText{0.910, 0.890, 0.850};
constexpr Rgb kDimText{0.560, 0.580, 0.610};
constexpr Rgb kAccent{0.929, 0.639, 0.239};
constexpr Rgb kTrack{0.055, 0.062, 0.070};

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
