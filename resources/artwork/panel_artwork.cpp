// SPDX-License-Identifier: ISC
#include "resources/artwork/panel_artwork.h"

#include "resources/artwork/artwork_style.h"
#include "resources/artwork/knob_artwork.h"
#include "resources/bitmap_ids.h"
#include "resources/panel_layout.h"

namespace artwork {

namespace {

using varnel::layout::kKnobHeight;
using varnel::layout::kKnobs;
using varnel::layout::kKnobWidth;

// The plates span y 52 to 448, so each is 396 tall.
constexpr double kPlateTop = 52;
constexpr double kPlateBottom = 448;

void drawHeader(cairo_t* cr) {
  // The maker's name is right-aligned to end at x 556.
  drawText(cr, "VARNEL", 24, 34, 22, true, Align::kLeft, kText, 5);
  // The subtitle starts 16 after the measured title, tracking included, so it follows the title's
  // real width.
  const double titleWidth = textWidth(cr, "VARNEL", 22, true, 5);
  setColor(cr, kAccent);
  cairo_rectangle(cr, 24, 40, 28, 2);
  cairo_fill(cr);
  drawText(cr, "FILTER BANK", 24 + titleWidth + 16, 33, 10, false, Align::kLeft, kDimText, 2.5);
  drawText(cr, "QUILLON", 556, 33, 10, true, Align::kRight, kDimText, 3);
}

void drawLabels(cairo_t* cr) {
  // Labels are centred under each knob. The caption baseline is 13 below the knob's frame and the
  // subcaption another 13 lower. A null subcaption is skipped.
  for (int i = 0; i < varnel::layout::kKnobCount; ++i) {
    const double centre = kKnobs[i].left + kKnobWidth / 2.0;
    const double baseline = kKnobs[i].top + kKnobHeight + 13;
    const varnel::ParameterDescription& parameter = varnel::kParameters[i];
    drawText(cr, parameter.caption, centre, baseline, 9.5, true, Align::kCentre, kText, 1);
    if (parameter.subcaption)
      drawText(cr, parameter.subcaption, centre, baseline + 13, 9, false, Align::kCentre, kDimText);
  }
}

void drawFooter(cairo_t* cr) {
  // Drawn at y 436, inside the plates, which end at 448.
  drawText(cr, "BAND GAIN   -64 ... 0 dB", 290, 436, 8.5, false, Align::kCentre, kDimText, 1.5);
  // The plate the editor draws the response on; how to learn a controller
  // is on the information page.
  using namespace varnel::layout;
  // A recessed plate of 474 x 60. The panel only provides the plate, and the editor draws the
  // curve over it.
  paintSection(cr, kResponseLeft, kResponseTop, kResponseRight - kResponseLeft,
               kResponseBottom - kResponseTop);

  // The information button fills its click rectangle.
  const double width = kInformationRight - kInformationLeft;
  const double height = kInformationBottom - kInformationTop;
  // Insetting by half a unit and shrinking by one keeps the one-unit stroke wholly inside the 37 x
  // 14 click rectangle.
  roundedRect(cr, kInformationLeft + 0.5, kInformationTop + 0.5, width - 1, height - 1, 6.5);
  setColor(cr, kSectionFill);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1);
  setColor(cr, kAccent, 0.9);
  cairo_stroke(cr);
  drawText(cr, "INFO", kInformationLeft + width / 2, kInformationBottom - 4, 7.5, true,
           Align::kCentre, kAccent, 0.8);
  // Right-aligned 10 units left of the button.
  drawText(cr, "v" VARNEL_VERSION_TEXT, kInformationLeft - 10, kInformationBottom - 3.5, 8.5, false,
           Align::kRight, kDimText);
}

}  // namespace

cairo_surface_t* drawPanel(double scale) {
  using namespace varnel::bitmaps;
  // The caller owns the returned panel. main destroys it after the background and every strip are
  // cut from it.
  cairo_surface_t* panel = createPicture(kWindowWidth, kWindowHeight, scale);
  cairo_t* cr = cairo_create(panel);
  paintPanelBase(cr, kWindowWidth, kWindowHeight);
  // Order matters: the base comes first, the plates next and the labels last, so the text lies
  // over the plates.
  drawHeader(cr);
  // Three plates: low band and bandwidth, the twelve bands, high band and mix.
  paintSection(cr, 20, kPlateTop, 89, kPlateBottom - kPlateTop);
  paintSection(cr, 117, kPlateTop, 346, kPlateBottom - kPlateTop);
  paintSection(cr, 469, kPlateTop, 89, kPlateBottom - kPlateTop);
  drawLabels(cr);
  drawFooter(cr);
  cairo_destroy(cr);
  return panel;
}

// The knobs are drawn here with the same drawKnob call at value 0 that frame 0 of each strip uses.
// The background therefore matches the strips' first frames before any strip is drawn over it.
cairo_surface_t* drawBackground(cairo_surface_t* panel) {
  using namespace varnel::bitmaps;
  cairo_surface_t* background = createPicture(kWindowWidth, kWindowHeight, scaleOf(panel));
  cairo_t* cr = cairo_create(background);
  cairo_set_source_surface(cr, panel, 0, 0);
  cairo_paint(cr);
  for (const varnel::layout::KnobPlace& place : kKnobs)
    drawKnob(cr, place.left + kKnobWidth / 2.0, place.top + kKnobHeight / 2.0, 0.0);
  cairo_destroy(cr);
  return background;
}

}  // namespace artwork
