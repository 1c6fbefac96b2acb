// SPDX-License-Identifier: ISC
#include "resources/artwork/knob_artwork.h"

#include <cmath>
#include <numbers>

#include "resources/artwork/artwork_style.h"
#include "resources/bitmap_ids.h"

namespace artwork {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kStartAngle = 0.75 * kPi;  // lower left, cairo angles run clockwise
// The sweep ends at 0.75π + 1.5π = 2.25π, the same direction as 0.25π (lower right). This leaves
// the 90-degree gap at the bottom.
constexpr double kSweep = 1.5 * kPi;        // 270 degrees
// With the 3.5 track, the outer edge reaches 24.25 from the centre, inside the frame's half-sizes
// of 27.5 and 27.
constexpr double kArcRadius = 22.5;
constexpr double kBodyRadius = 16.5;
}  // namespace

void drawKnob(cairo_t* cr, double x, double y, double value) {
  // save/restore keeps the line cap, widths and sources from leaking into the caller's drawing.
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);

  // Track and value arc.
  cairo_set_line_width(cr, 3.5);
  setColor(cr, kTrack);
  cairo_arc(cr, x, y, kArcRadius, kStartAngle, kStartAngle + kSweep);
  cairo_stroke(cr);
  // For example, value 0.5 gives 0.75π + 0.75π = 1.5π, pointing straight up.
  const double valueAngle = kStartAngle + kSweep * value;
  // At value 0 the arc has no length, and with round caps it would still leave an amber dot.
  // Skipping it makes the lowest frame show only the track.
  if (value > 0.0) {
    cairo_set_line_width(cr, 2.5);
    setColor(cr, kAccent);
    cairo_arc(cr, x, y, kArcRadius, kStartAngle, valueAngle);
    cairo_stroke(cr);
  }

  // Soft shadow under the body.
  cairo_pattern_t* shadow =
      cairo_pattern_create_radial(x + 1, y + 2, kBodyRadius - 2, x + 1, y + 2, kBodyRadius + 3);
  cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.6);
  cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
  cairo_set_source(cr, shadow);
  cairo_arc(cr, x + 1, y + 2, kBodyRadius + 3, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(shadow);

  // Body: dark rim, lit from the top left.
  cairo_pattern_t* body = cairo_pattern_create_linear(x - kBodyRadius, y - kBodyRadius,
                                                      x + kBodyRadius, y + kBodyRadius);
  cairo_pattern_add_color_stop_rgb(body, 0, 0.360, 0.380, 0.410);
  cairo_pattern_add_color_stop_rgb(body, 1, 0.120, 0.130, 0.145);
  cairo_set_source(cr, body);
  cairo_arc(cr, x, y, kBodyRadius, 0, 2 * kPi);
  cairo_fill(cr);

  // The cap's light source is offset up and to the left, matching the body's gradient.
  cairo_pattern_t* cap = cairo_pattern_create_radial(x - 4, y - 5, 1, x, y, kBodyRadius - 3);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.330, 0.350, 0.375);
  cairo_pattern_add_color_stop_rgb(cap, 1, 0.190, 0.205, 0.225);
  cairo_set_source(cr, cap);
  cairo_arc(cr, x, y, kBodyRadius - 3, 0, 2 * kPi);
  cairo_fill(cr);

  cairo_set_line_width(cr, 1);
  setColor(cr, kTrack, 0.9);
  cairo_arc(cr, x, y, kBodyRadius - 0.5, 0, 2 * kPi);
  cairo_stroke(cr);

  // Pointer.
  cairo_set_line_width(cr, 2.5);
  setColor(cr, kText);
  // The pointer runs along valueAngle from 5 to 13 units out from the centre.
  cairo_move_to(cr, x + 5 * std::cos(valueAngle), y + 5 * std::sin(valueAngle));
  cairo_line_to(cr, x + (kBodyRadius - 3.5) * std::cos(valueAngle),
                y + (kBodyRadius - 3.5) * std::sin(valueAngle));
  cairo_stroke(cr);

  cairo_restore(cr);
}

cairo_surface_t* makeKnobStrip(cairo_surface_t* panel, varnel::layout::KnobPlace place) {
  using namespace varnel::bitmaps;
  // The strip takes the panel's scale, so the panel is copied into it pixel for pixel.
  cairo_surface_t* strip = createPicture(kKnobWidth, kKnobStripHeight, scaleOf(panel));
  cairo_t* cr = cairo_create(strip);
  for (int frame = 0; frame < kKnobFrames; ++frame) {
    const double top = frame * kKnobFrameHeight;
    cairo_save(cr);
    cairo_rectangle(cr, 0, top, kKnobWidth, kKnobFrameHeight);
    // The clip keeps each frame's shadow and arc inside its own 54-row band.
    cairo_clip(cr);
    // The offset maps the panel point (place.left, place.top) to (0, top), so each frame holds the
    // panel under that knob.
    cairo_set_source_surface(cr, panel, -place.left, top - place.top);
    cairo_paint(cr);
    drawKnob(cr, kKnobWidth / 2.0, top + kKnobFrameHeight / 2.0,
             static_cast<double>(frame) / (kKnobFrames - 1));
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  return strip;
}

}  // namespace artwork
