// SPDX-License-Identifier: ISC
#include "editor/response_view.h"

#include <cairo.h>

#include <cmath>

#include "editor/cairo_colour.h"
#include "gui/cdraw_context.h"
#include "params/varnel_parameters.h"
#include "resources/palette.h"

namespace {

using varnel::setColour;

// The panel's own palette (its artwork's text, dim text, accent and edges).
using varnel::palette::Rgb;
constexpr Rgb kCurve = varnel::palette::kText;
constexpr Rgb kDim = varnel::palette::kDimText;
constexpr Rgb kAccent = varnel::palette::kAccent;
constexpr Rgb kGrid = varnel::palette::kSectionEdge;

// Inside the view: room for the frequency labels below the plot.
constexpr int kInsetX = 8;
constexpr int kInsetTop = 5;
// This row is kept free below the plot for the frequency labels, which draw is placing at
// plot.bottom + 9.
constexpr int kLabelRow = 12;

// These are the vertical grid lines; only 100 Hz, 1 kHz and 10 kHz also get a label.
constexpr double kGridHz[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr struct {
  double hz;
  const char* text;
} kHzLabels[] = {{100, "100"}, {1000, "1k"}, {10000, "10k"}};
constexpr double kGridDb[] = {0.0, -24.0, -48.0};

}  // namespace

ResponseView::ResponseView(const CRect& size, double scale)
    : CView(size),
      scale(scale),
      plot(size.left + kInsetX, size.top + kInsetTop, size.right - kInsetX,
           size.bottom - kLabelRow) {
  // Not a control: the pointer passes to nothing here.
  mouseableArea = CRect();
}

double ResponseView::xOf(double hz) const {
  // Frequency maps logarithmically across the plot. For example, with plot.left 8 and width 300,
  // 20 Hz lands at 8, 20 kHz at 308, and their geometric middle, about 632 Hz, at 158.
  return plot.left + plot.width() * std::log(hz / kLowHz) / std::log(kHighHz / kLowHz);
}

double ResponseView::yOf(double db) const {
  // Level maps linearly, from 12 dB at the top to -60 dB at the bottom, so 0 dB sits one sixth of
  // the height down.
  return plot.top + plot.height() * (kTopDb - db) / (kTopDb - kBottomDb);
}

bool ResponseView::update(const std::array<float, varnel::kParameterCount>& normalized,
                          float sampleRate) {
  // When nothing has changed the cached curve stands; setScale clears `valid` to force a full
  // rebuild even with the same values.
  if (valid && normalized == shownValues && sampleRate == shownRate) return false;
  // The frequencies, their x positions and z^-1 depend only on the rate and the point count. They
  // are rebuilt only for a new rate or after setScale; otherwise only the levels are recomputed.
  const bool newRate = !valid || sampleRate != shownRate;
  shownValues = normalized;
  shownRate = sampleRate;
  valid = true;
  // The response takes the new values and rate before z1Of and totalDb are asked of it below.
  response.set(normalized, sampleRate);
  if (newRate) {
    // One point per device pixel across the plot, up to the Nyquist frequency.
    const int count = static_cast<int>(std::ceil(plot.width() * scale)) + 1;
    const double nyquist = sampleRate * 0.5;
    points.clear();
    pointX.clear();
    z1s.clear();
    for (int i = 0; i < count; ++i) {
      // The points are spaced geometrically: i = 0 gives 20 Hz and i = count - 1 gives 20 kHz.
      const double hz = kLowHz * std::pow(kHighHz / kLowHz, static_cast<double>(i) / (count - 1));
      // Sampling stops at the first frequency at or above Nyquist. At a 32 kHz rate the curve ends
      // at 16 kHz, short of the right edge. points, pointX and z1s stay the same length and index
      // for index.
      if (!(hz < nyquist)) break;
      points.push_back({hz, 0.0});
      pointX.push_back(xOf(hz));
      z1s.push_back(response.z1Of(hz));
    }
  }
  // Only the levels are recomputed here, from the cached z^-1 values.
  for (size_t i = 0; i < points.size(); ++i) points[i].db = response.totalDb(z1s[i]);
  curvePath = pathOf(points);
  computeHighlight();
  ++computed;
  setDirty(true);
  return true;
}

void ResponseView::setScale(double newScale) {
  if (newScale == scale) return;
  scale = newScale;
  valid = false;  // new points, and the rate's frequencies with them
  setDirty(true);
}

void ResponseView::highlightBand(int band) {
  // Any index outside the bands becomes kNoBand, so a bad index clears the highlight.
  if (band < 0 || band >= varnel::BankResponse::kFilterCount) band = kNoBand;
  if (band == highlighted) return;
  highlighted = band;
  computeHighlight();
  setDirty(true);
}

void ResponseView::computeHighlight() {
  highlightPoints.clear();
  highlightPath.clear();  // drawn while it holds anything
  if (highlighted == kNoBand) return;
  for (size_t i = 0; i < points.size(); ++i)
    highlightPoints.push_back({points[i].hz, varnel::toDb(response.band(highlighted, z1s[i]))});
  highlightPath = pathOf(highlightPoints);
}

// Douglas-Peucker: a point stays when it lies farther than the tolerance
// from the line between its kept neighbours. Stroking costs cairo per
// vertex; the smooth stretches of a response need few.
std::vector<ResponseView::Vertex> ResponseView::pathOf(const std::vector<Point>& at) const {
  std::vector<Vertex> all;
  all.reserve(at.size());
  // Far below the plot the level is clamped, so the path stays finite.
  for (size_t i = 0; i < at.size(); ++i)
    all.push_back({pointX[i], yOf(std::max(at[i].db, kBottomDb - 20.0))});
  // With two points or fewer there is nothing to thin.
  if (all.size() < 3) return all;
  // The tolerance is 0.2 device pixels in logical units, for example 0.1 at scale 2.
  const double tolerance = 0.2 / scale;
  std::vector<char> keep(all.size(), 0);
  keep.front() = keep.back() = 1;
  // Spans wait on an explicit stack instead of recursion; each split pushes two halves that share
  // the kept point.
  std::vector<std::pair<size_t, size_t>> spans{{0, all.size() - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    const double dx = all[last].x - all[first].x, dy = all[last].y - all[first].y;
    const double length = std::sqrt(dx * dx + dy * dy);
    double farthest = 0;
    size_t where = first;
    for (size_t i = first + 1; i < last; ++i) {
      const double ex = all[i].x - all[first].x, ey = all[i].y - all[first].y;
      const double distance =
          length > 0 ? std::fabs(ex * dy - ey * dx) / length : std::sqrt(ex * ex + ey * ey);
      if (distance > farthest) farthest = distance, where = i;
    }
    // When no interior point is farther than the tolerance, the whole span is left with only its
    // two ends.
    if (farthest > tolerance) {
      keep[where] = 1;
      spans.push_back({first, where});
      spans.push_back({where, last});
    }
  }
  std::vector<Vertex> kept;
  for (size_t i = 0; i < all.size(); ++i)
    if (keep[i]) kept.push_back(all[i]);
  return kept;
}

namespace {

template <typename Vertices>
void tracePath(cairo_t* cr, const Vertices& path) {
  // The first vertex starts a new subpath and the rest extend it; an empty path adds nothing.
  bool first = true;
  for (const auto& v : path) {
    if (first)
      cairo_move_to(cr, v.x, v.y);
    else
      cairo_line_to(cr, v.x, v.y);
    first = false;
  }
}

}  // namespace

void ResponseView::draw(CDrawContext* context) {
  cairo_t* cr = context->getCairo();
  cairo_save(cr);
  // The grid lines are one device pixel wide at any scale.
  cairo_set_line_width(cr, 1.0 / scale);

  // Grid: frequencies, then levels with 0 dB brighter.
  for (double hz : kGridHz) {
    const double x = xOf(hz);
    cairo_move_to(cr, x, plot.top);
    cairo_line_to(cr, x, plot.bottom);
  }
  // All the frequency lines are stroked together in one pass.
  setColour(cr, kGrid, 0.7);
  cairo_stroke(cr);
  for (double db : kGridDb) {
    cairo_move_to(cr, plot.left, yOf(db));
    cairo_line_to(cr, plot.right, yOf(db));
    // The 0 dB line uses the dim text colour at 0.6 opacity; the other level lines use the grid
    // colour at 0.7.
    setColour(cr, db == 0.0 ? kDim : kGrid, db == 0.0 ? 0.6 : 0.7);
    cairo_stroke(cr);
  }

  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 7.5);
  setColour(cr, kDim);
  for (const auto& label : kHzLabels) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.text, &extents);
    cairo_move_to(cr, xOf(label.hz) - extents.x_advance / 2, plot.bottom + 9);
    cairo_show_text(cr, label.text);
  }
  cairo_move_to(cr, plot.left + 2, yOf(0.0) - 2);
  cairo_show_text(cr, "0 dB");

  // The bands' centres, as ticks along the bottom edge.
  const double nyquist = shownRate * 0.5;
  for (int band = 0; band < varnel::BankResponse::kFilterCount; ++band) {
    const double hz = varnel::kParameters[band].bandFrequency;
    if (!(hz < nyquist)) continue;
    cairo_move_to(cr, xOf(hz), plot.bottom);
    cairo_line_to(cr, xOf(hz), plot.bottom - 3);
    setColour(cr, band == highlighted ? kAccent : kDim);
    // The highlighted tick is two device pixels plus half a logical pixel wide, the others one
    // plus a half.
    cairo_set_line_width(cr, (band == highlighted ? 2.0 : 1.0) / scale + 0.5);
    cairo_stroke(cr);
  }

  cairo_rectangle(cr, plot.left, plot.top, plot.width(), plot.height());
  // The curves are clipped to the plot so that the parts clamped far below it stay out of the
  // label row.
  cairo_clip(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
  if (!highlightPath.empty()) {
    tracePath(cr, highlightPath);
    // The highlight is closed down the plot's bottom edge, so the fill covers the area under the
    // band's curve.
    cairo_line_to(cr, highlightPath.back().x, plot.bottom);
    cairo_line_to(cr, highlightPath.front().x, plot.bottom);
    cairo_close_path(cr);
    setColour(cr, kAccent, 0.22);
    cairo_fill(cr);
    tracePath(cr, highlightPath);
    setColour(cr, kAccent, 0.9);
    // From here on, the widths are in logical pixels and grow with scale.
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
  }
  tracePath(cr, curvePath);
  setColour(cr, kCurve, 0.95);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}
