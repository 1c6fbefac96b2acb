// SPDX-License-Identifier: ISC
// A small picture of the effect's magnitude response for a host to show
// beside the plug-in (Ardour shows it in the mixer strip's processor box):
// the total curve over 20 Hz - 20 kHz, cut at the Nyquist frequency, the
// 0 dB line, and each band's gain as a bar at its centre, in the editor's
// colours.
//
// Drawn by hand into premultiplied ARGB32 pixels (cairo's layout: one
// native-endian 0xAARRGGBB word per pixel) over an opaque background, one
// column at a time, the curve anti-aliased by coverage: no drawing library,
// and the same bits on every machine with the same maths library. The
// pixels and the per-column tables only grow, so once a picture of a size
// has been drawn, drawing at that size or smaller allocates nothing. One
// caller at a time (the host's user-interface thread).
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "params/varnel_indexes.h"
#include "response/bank_response.h"

namespace varnel {

class ResponsePicture {
 public:
  using Values = std::array<float, kParameterCount>;
  // Larger requests are drawn at this size: a host's numbers never size
  // the memory unbounded.
  static constexpr int kMaxSide = 2048;
  static constexpr double kLowHz = 20.0;
  static constexpr double kHighHz = 20000.0;
  static constexpr double kTopDb = 12.0;
  static constexpr double kBottomDb = -36.0;

  // The height a picture `width` pixels wide looks best at (half its
  // width), at most `maxHeight`.
  static int heightFor(int width, int maxHeight);

  // Draws the response of `normalized` (targets, 0..1) at `sampleRate`,
  // `width` x `height` pixels (each clamped to 0..kMaxSide), unless the last
  // picture shows exactly that already. Returns whether it drew.
  bool draw(const Values& normalized, float sampleRate, int width, int height);

  // The last picture: rows top to bottom, stride() bytes apart.
  const uint32_t* pixels() const { return pixels_.data(); }
  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  // How many pictures have been drawn.
  int drawings() const { return drawings_; }

 private:
  void placeColumns();
  void fill(uint32_t colour);
  void blend(int x, int y, uint32_t colour, double alpha);
  void fillRect(double x0, double y0, double x1, double y1, uint32_t colour, double alpha);
  void verticalLine(double x, uint32_t colour, double alpha);
  void horizontalLine(double db, uint32_t colour, double alpha);
  void bandBars(const Values& normalized);
  void traceCurve();
  void fillUnderCurve();
  void strokeCurve();
  static uint32_t blended(uint32_t pixel, uint32_t colour, double alpha);
  double yOf(double db) const;
  double xOf(double hz) const;

  BankResponse response_;
  std::vector<uint32_t> pixels_;
  // Per column of the plot: z^-1 at its frequency (none past Nyquist), and
  // the curve's height there.
  std::vector<std::complex<double>> z1s_;
  std::vector<double> curveY_;
  int width_ = 0, height_ = 0;
  float rate_ = 0.0f;
  int columnsWidth_ = -1;  // the width and rate z1s_ was made for
  float columnsRate_ = 0.0f;
  Values shown_{};
  bool valid_ = false;
  int drawings_ = 0;
  // The plot inside the picture, clear of the host's rounded frame.
  int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

}  // namespace varnel
