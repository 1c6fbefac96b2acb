// SPDX-License-Identifier: ISC
// A compact view of the whole effect's magnitude response in the panel's
// footer: dB over a logarithmic frequency axis from 20 Hz to 20 kHz (cut at
// the sample rate's Nyquist frequency), with the fourteen bands' centres
// marked and one band's own contribution highlighted on request.
//
// Drawn as vectors with cairo, so it is crisp at every scale. The curve is
// computed from BankResponse only when the values or the rate change (see
// update), one point per device pixel; drawing reuses it.
#pragma once

#include <array>
#include <vector>

#include "gui/cview.h"
#include "response/bank_response.h"

class ResponseView : public CView {
 public:
  static constexpr int kNoBand = -1;
  static constexpr double kLowHz = 20.0;
  static constexpr double kHighHz = 20000.0;
  static constexpr double kTopDb = 12.0;
  static constexpr double kBottomDb = -60.0;

  // `size` in logical pixels; `scale` the window's device pixels per
  // logical pixel (how many points the curve gets).
  ResponseView(const CRect& size, double scale);

  // Recomputes the curve when `normalized` or `sampleRate` differ from what
  // it shows; returns whether it did.
  bool update(const std::array<float, varnel::kParameterCount>& normalized, float sampleRate);
  // The window's new scale: the curve gets one point per device pixel again
  // at the next update.
  void setScale(double newScale);
  // Highlights band `band` (a parameter index 0..13) or none (kNoBand).
  void highlightBand(int band);
  int highlightedBand() const { return highlighted; }
  // How many times the curve has been computed.
  int computations() const { return computed; }

  // The curve's points: frequency (Hz) and level (dB), left to right.
  struct Point {
    double hz;
    double db;
  };
  const std::vector<Point>& curve() const { return points; }

  void draw(CDrawContext* context) override;

  // Horizontal position (logical pixels) of `hz`, and vertical of `db`.
  double xOf(double hz) const;
  double yOf(double db) const;

 private:
  void computeHighlight();
  // Logical positions of `at`, thinned to the points a line through them
  // needs to stay within a fraction of a device pixel of every point.
  struct Vertex {
    double x, y;
  };
  std::vector<Vertex> pathOf(const std::vector<Point>& at) const;

  double scale;
  CRect plot;  // where the curve goes, inside the view
  varnel::BankResponse response;
  std::array<float, varnel::kParameterCount> shownValues{};
  float shownRate = 0;
  bool valid = false;
  int computed = 0;
  std::vector<Point> points;
  std::vector<std::complex<double>> z1s;  // z^-1 at each point, for shownRate
  std::vector<double> pointX;             // where each point is drawn
  int highlighted = kNoBand;
  std::vector<Point> highlightPoints;  // the highlighted band's contribution
  std::vector<Vertex> curvePath, highlightPath;
};
