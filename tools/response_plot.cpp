// SPDX-License-Identifier: ISC
#include "tools/response_plot.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/output_file.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// The dB range drawn: yOf clamps every level into it, so a curve beyond either end runs along that
// edge of the panel.
constexpr double kTopDb = 20.0;
constexpr double kBottomDb = -60.0;

// A colour as three channel values from 0 to 1, as cairo_set_source_rgb takes them.
struct Rgb {
  double r, g, b;
};

// Band colours around the hue circle, low bands red, high bands violet.
Rgb bandColour(size_t band, size_t count) {
  // Bands are spread evenly from hue 0 to hue 300, then scaled by v so no colour is at full
  // brightness. For example, band 2 of 5 gives hue 150; 150 / 60 = 2.5, so x = 1 - |0.5 - 1| =
  // 0.5, case 2 gives {0, 1, 0.5}, and the result is {0, 0.85, 0.425}. With one band, the max
  // keeps the divisor at 1 and the band is red.
  const double hue =
      300.0 * static_cast<double>(band) / static_cast<double>(std::max<size_t>(count - 1, 1));
  const double x = 1.0 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1.0);
  const double v = 0.85;
  Rgb c{};
  switch (static_cast<int>(hue / 60.0)) {
    case 0:
      c = {1, x, 0};
      break;
    case 1:
      c = {x, 1, 0};
      break;
    case 2:
      c = {0, 1, x};
      break;
    case 3:
      c = {0, x, 1};
      break;
    default:
      c = {x, 0, 1};
      break;
  }
  return {c.r * v, c.g * v, c.b * v};
}

// Maps frequency and level to device coordinates inside the plotting area. Both axes share
// kPlotLowHz, kPlotHighHz, kTopDb and kBottomDb with the grid drawn in drawResponse.
struct Panel {
  double x, y, width, height;  // the plotting area inside the axes
  // Log scale: 20 Hz lands on x, 20 kHz on x + width, and about 632 Hz (the geometric mean)
  // halfway across.
  double xOf(double hz) const {
    return x + width * std::log(hz / kPlotLowHz) / std::log(kPlotHighHz / kPlotLowHz);
  }
  // kTopDb is at the top. With a height of 400, 0 dB lands 400 * 20 / 80 = 100 below y, and
  // anything under -60 dB sits on the bottom edge.
  double yOf(double db) const {
    return y + height * (kTopDb - std::clamp(db, kBottomDb, kTopDb)) / (kTopDb - kBottomDb);
  }
};

void text(cairo_t* cr, double x, double y, const std::string& s, double size, bool bold = false,
          double alignX = 0.0) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, s.c_str(), &extents);
  cairo_move_to(cr, x - alignX * extents.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

// Joins the points in order as one path and strokes it with the current source and width. Both
// vectors are indexed with the same i.
void curve(cairo_t* cr, const Panel& panel, const std::vector<double>& hz,
           const std::vector<double>& db) {
  for (size_t i = 0; i < hz.size(); ++i) {
    if (i == 0)
      cairo_move_to(cr, panel.xOf(hz[i]), panel.yOf(db[i]));
    else
      cairo_line_to(cr, panel.xOf(hz[i]), panel.yOf(db[i]));
  }
  cairo_stroke(cr);
}

// Whole numbers only, cut toward zero: 2000 gives "2k" and 500 gives "500".
std::string frequencyLabel(double hz) {
  return hz >= 1000 ? std::to_string(static_cast<int>(hz / 1000)) + "k"
                    : std::to_string(static_cast<int>(hz));
}

// One program's axes, grid, curves and title inside (x, y, w, h).
void drawResponse(cairo_t* cr, double x, double y, double w, double h, const ResponseCurves& curves,
                  double fontSize) {
  // The margins leave 3.2 font sizes on the left for the dB labels, 2 above for the title, 1.8 on
  // the right, and 2 below for the frequency labels.
  const Panel panel{x + fontSize * 3.2, y + fontSize * 2.0, w - fontSize * 5.0, h - fontSize * 4.0};

  cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
  cairo_rectangle(cr, panel.x, panel.y, panel.width, panel.height);
  cairo_fill(cr);

  cairo_set_line_width(cr, 1.0);
  // Walks 10, 20 … 90, 100 … 90000 and keeps only 20 Hz to 20 kHz. The 1-2-5 steps (20, 50, 100 …
  // 20k) get darker lines and a label, the rest only a faint line.
  for (double decade = 10; decade <= 10000; decade *= 10) {
    for (int m = 1; m <= 9; ++m) {
      const double hz = decade * m;
      if (hz < kPlotLowHz || hz > kPlotHighHz) continue;
      const bool labelled = m == 1 || m == 2 || m == 5;
      cairo_set_source_rgb(cr, labelled ? 0.78 : 0.88, labelled ? 0.78 : 0.88,
                           labelled ? 0.78 : 0.88);
      // Rounding to a whole pixel and adding 0.5 puts a 1-pixel line on pixel centres, so it
      // covers one column instead of blurring over two.
      cairo_move_to(cr, std::round(panel.xOf(hz)) + 0.5, panel.y);
      cairo_line_to(cr, std::round(panel.xOf(hz)) + 0.5, panel.y + panel.height);
      cairo_stroke(cr);
      if (labelled) {
        cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
        text(cr, panel.xOf(hz), panel.y + panel.height + fontSize * 1.2, frequencyLabel(hz),
             fontSize * 0.85, false, 0.5);
      }
    }
  }
  // Nine lines from -60 to +20 dB in 10 dB steps, with 0 dB darker. Labels are right-aligned just
  // left of the panel.
  for (double db = kBottomDb; db <= kTopDb; db += 10) {
    cairo_set_source_rgb(cr, db == 0 ? 0.55 : 0.82, db == 0 ? 0.55 : 0.82, db == 0 ? 0.55 : 0.82);
    cairo_move_to(cr, panel.x, std::round(panel.yOf(db)) + 0.5);
    cairo_line_to(cr, panel.x + panel.width, std::round(panel.yOf(db)) + 0.5);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    text(cr, panel.x - fontSize * 0.4, panel.yOf(db) + fontSize * 0.3,
         std::to_string(static_cast<int>(db)), fontSize * 0.85, false, 1.0);
  }

  // The clip keeps the wide strokes of curves that are clamped to an edge inside the panel.
  // save/restore drops both the clip and the round joins before the border and title are drawn.
  cairo_save(cr);
  cairo_rectangle(cr, panel.x, panel.y, panel.width, panel.height);
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, std::max(1.0, fontSize / 10.0));
  // Bands go first and the total last, thicker and black, so the total always lies on top.
  for (size_t band = 0; band < curves.bandDb.size(); ++band) {
    const Rgb c = bandColour(band, curves.bandDb.size());
    cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.9);
    curve(cr, panel, curves.frequencies, curves.bandDb[band]);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, std::max(1.6, fontSize / 6.0));
  curve(cr, panel, curves.frequencies, curves.totalDb);
  cairo_restore(cr);

  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1.0);
  // Inset by half a pixel so the 1-pixel border lies on pixel centres, the same as the grid.
  cairo_rectangle(cr, panel.x + 0.5, panel.y + 0.5, panel.width - 1, panel.height - 1);
  cairo_stroke(cr);

  cairo_set_source_rgb(cr, 0, 0, 0);
  // Title in bold at the left and the axis units at the right, both on one baseline above the
  // panel.
  text(cr, panel.x, y + fontSize * 1.4, curves.title, fontSize * 1.15, true);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  text(cr, panel.x + panel.width, y + fontSize * 1.4, "dB / Hz", fontSize * 0.85, false, 1.0);
}

// The band colours with their names, in one row from (x, y), the text made
// smaller when needed to fit in `width`.
void drawLegend(cairo_t* cr, double x, double y, double width,
                const std::vector<std::string>& names, double fontSize) {
  // "total" is added as the last entry; the loop below gives it black, matching the total curve.
  std::vector<std::string> labels = names;
  labels.push_back("total");
  // Each entry takes a swatch and gap of 2.8 font sizes plus its text's advance, the same step the
  // drawing loop below adds to `at`.
  auto rowWidth = [&](double size) {
    double total = 0;
    cairo_set_font_size(cr, size);
    for (const std::string& label : labels) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, label.c_str(), &extents);
      total += size * 2.8 + extents.x_advance;
    }
    return total;
  };
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Scales the font by the share of the measured row that fits. A row of 1400 at size 15 in a
  // width of 1120 gives about 12; a row that already fits keeps fontSize.
  const double size = fontSize * std::min(1.0, width / rowWidth(fontSize));
  double at = x;
  for (size_t band = 0; band < labels.size(); ++band) {
    const Rgb c = band == names.size() ? Rgb{0, 0, 0} : bandColour(band, names.size());
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_rectangle(cr, at, y - size * 0.7, size * 1.4, size * 0.7);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.15);
    text(cr, at + size * 1.7, y, labels[band], size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, labels[band].c_str(), &extents);
    at += size * 2.8 + extents.x_advance;
  }
}

// cairo's PNG stream callback: a ToolError from OutputFile becomes CAIRO_STATUS_WRITE_ERROR, so it
// does not unwind through the C library and savePng reports the failure instead.
cairo_status_t writeToOutput(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<OutputFile*>(closure)->write(data, length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const ToolError&) {
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

void savePng(cairo_surface_t* surface, const std::string& path) {
  OutputFile out(path);
  if (cairo_surface_write_to_png_stream(surface, writeToOutput, &out) != CAIRO_STATUS_SUCCESS)
    throw ToolError(path + ": could not write the PNG");
  // Reached only once the whole PNG went out without error.
  out.commit();
}

// RGB24 has no alpha. A new image surface starts as zeroed pixels, so it is painted white before
// anything is drawn.
std::pair<Surface, Context> whiteCanvas(int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  cairo_surface_destroy);
  Context cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  return {std::move(surface), std::move(cr)};
}

}  // namespace

// One 1200 x 720 image: the panel fills all but a 10-pixel border and the bottom 50 pixels, where
// the legend's baseline sits 18 pixels above the bottom edge.
void writeResponsePlot(const std::string& path, const ResponseCurves& curves) {
  constexpr int kWidth = 1200, kHeight = 720;
  constexpr double kFont = 15;
  auto [surface, cr] = whiteCanvas(kWidth, kHeight);
  drawResponse(cr.get(), 10, 10, kWidth - 20, kHeight - 60, curves, kFont);
  drawLegend(cr.get(), 58, kHeight - 18, kWidth - 80, curves.bandNames, kFont);
  savePng(surface.get(), path);
}

void writeResponseSheet(const std::string& path, const std::vector<ResponseCurves>& curves,
                        const std::string& title) {
  constexpr int kColumns = 4;
  constexpr int kPanelWidth = 600, kPanelHeight = 380;
  constexpr double kFont = 12;
  // Rounds up to whole rows: 9 programs in 4 columns make 3 rows, so the sheet is 2420 x 1230.
  const int rows = static_cast<int>((curves.size() + kColumns - 1) / kColumns);
  const int width = kColumns * kPanelWidth + 20;
  const int height = rows * kPanelHeight + 90;
  auto [surface, cr] = whiteCanvas(width, height);
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  text(cr.get(), 20, 34, title, 22, true);
  for (size_t i = 0; i < curves.size(); ++i) {
    // Row-major placement: program 5 goes to column 1, row 1, at (610, 430); the top 50 pixels
    // hold the sheet title.
    const double x = 10 + static_cast<double>(i % kColumns) * kPanelWidth;
    const double y = 50 + static_cast<double>(i / kColumns) * kPanelHeight;
    drawResponse(cr.get(), x, y, kPanelWidth, kPanelHeight, curves[i], kFont);
  }
  // The legend takes its names from the first program, as every panel's colours follow its own
  // band order. With no programs, the sheet holds only the title.
  if (!curves.empty())
    drawLegend(cr.get(), 50, height - 18, width - 80, curves.front().bandNames, kFont * 1.1);
  savePng(surface.get(), path);
}

// The picture's pixels are handed to cairo as ARGB32 with the picture's own stride, so no pixels
// are copied before the PNG is written.
void writeInlinePicture(const std::string& path, const ResponsePicture& picture) {
  // cairo reads the pixels in place; it writes nothing to them.
  Surface surface(cairo_image_surface_create_for_data(
                      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.pixels())),
                      CAIRO_FORMAT_ARGB32, picture.width(), picture.height(), picture.stride()),
                  cairo_surface_destroy);
  savePng(surface.get(), path);
}

}  // namespace varnel::tool
