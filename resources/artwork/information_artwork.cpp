// SPDX-License-Identifier: ISC
#include "resources/artwork/information_artwork.h"

#include <cstddef>

#include "resources/artwork/artwork_style.h"
#include "resources/bitmap_ids.h"

namespace artwork {

namespace {

// One row of a table: the bold term is drawn at x 40 and the dim explanation at x 190. An empty
// term, as in the second MIDI learn row, leaves the left column blank, so its explanation reads on
// from the row above.
struct Entry {
  const char* term;
  const char* explanation;
};

constexpr Entry kControls[] = {
    {"LOW PASS 80 Hz", "Level of everything below 80 Hz, -64 to 0 dB."},
    {"125 Hz ... 5.6 kHz", "Level of each of the twelve bands, -64 to 0 dB."},
    {"HIGH PASS 8 kHz", "Level of everything above 8 kHz, -64 to 0 dB."},
    {"BANDWIDTH", "Width of the twelve bands, shared by all of them."},
    {"WET", "Level of the filtered signal, -80 to +15 dB."},
    {"DRY", "Level of the unfiltered input, -80 to 0 dB."},
};

constexpr Entry kMouse[] = {
    {"Drag", "Move a knob up or down; 200 pixels cover its range."},
    {"Shift + drag", "Ten times finer, for exact settings."},
    {"Wheel", "One step per notch; with Shift a tenth of a step."},
    {"Double-click", "Back to the knob's default value."},
    {"Right-click", "The knob's menu: type a value, default, MIDI learn."},
};

constexpr Entry kLearn[] = {
    {"Learn", "Control+Shift+click a knob, then move a controller;"},
    {"", "again on the outlined knob cancels and forgets it."},
    {"Stored", "Bindings are saved with each program."},
};

constexpr Entry kPrograms[] = {
    {"Program", "Click its name: factory and saved programs, Save as."},
    {"A / B", "Two sets of values to compare; B is not saved."},
    {"A\u2192B", "Copies A into B. A new program starts afresh."},
};

// Rows tight enough for four sections above the closing line.
constexpr double kHeadingStep = 16;
constexpr double kRowStep = 14.5;
constexpr double kSectionGap = 9;

// Returns the baseline of the first row, 16 below the heading.
double drawHeading(cairo_t* cr, const char* text, double y) {
  drawText(cr, text, 40, y, 9, true, Align::kLeft, kAccent, 2);
  return y + kHeadingStep;
}

// The template takes each table whole, with its size. It returns the y after the last row plus the
// section gap, which is where the next heading goes. For example, the six controls rows give 6 x
// 14.5 + 9 = 96.
template <std::size_t N>
double drawEntries(cairo_t* cr, const Entry (&entries)[N], double y) {
  for (const Entry& entry : entries) {
    drawText(cr, entry.term, 40, y, 10, true, Align::kLeft, kText);
    drawText(cr, entry.explanation, 190, y, 10, false, Align::kLeft, kDimText);
    y += kRowStep;
  }
  return y + kSectionGap;
}

}  // namespace

cairo_surface_t* drawInformation(double scale) {
  using namespace varnel::bitmaps;
  // The page has the window's logical size and is drawn in logical units at any scale.
  cairo_surface_t* page = createPicture(kWindowWidth, kWindowHeight, scale);
  cairo_t* cr = cairo_create(page);
  paintPanelBase(cr, kWindowWidth, kWindowHeight);
  // A single plate inset by 20 on every side.
  paintSection(cr, 20, 20, kWindowWidth - 40, kWindowHeight - 40);

  drawText(cr, "Varnel", 40, 68, 30, true, Align::kLeft, kText, 1);
  setColor(cr, kAccent);
  cairo_rectangle(cr, 40, 78, 36, 2);
  cairo_fill(cr);
  // VARNEL_VERSION_TEXT is joined by literal concatenation, so it has to expand to a string
  // literal.
  drawText(cr, "Stereo filter bank  |  Version " VARNEL_VERSION_TEXT, 40, 100, 10.5, false,
           Align::kLeft, kDimText);
  drawText(cr, "Quillon, Inc.", kWindowWidth - 40, 68, 12, true, Align::kRight, kText);
  drawText(cr, "Fourteen bands, each with its own level.", kWindowWidth - 40, 100, 10.5, false,
           Align::kRight, kDimText);

  // Traced: 136, CONTROLS heading to 152, rows to 248; MOUSE to 264, then 345.5; MIDI LEARN to
  // 361.5, then 414; PROGRAMS heading to 430. Its last row sits at 459, 26 above the closing line
  // at 521 - 36 = 485.
  double y = 136;
  y = drawEntries(cr, kControls, drawHeading(cr, "CONTROLS", y));
  y = drawEntries(cr, kMouse, drawHeading(cr, "MOUSE", y));
  y = drawEntries(cr, kLearn, drawHeading(cr, "MIDI LEARN", y));
  drawEntries(cr, kPrograms, drawHeading(cr, "PROGRAMS AND COMPARE", y));

  drawText(cr, "Click anywhere to close this page.", kWindowWidth / 2.0, kWindowHeight - 36, 10.5,
           true, Align::kCentre, kAccent);
  // Only the context is released. The caller receives the page and must destroy it, as save in
  // main does.
  cairo_destroy(cr);
  return page;
}

}  // namespace artwork
