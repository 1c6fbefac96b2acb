// SPDX-License-Identifier: ISC
#include "response/response_picture.h"

#include <algorithm>
#include <cmath>

#include "params/lattice2_parameter_manager.h"
#include "params/varnel_parameters.h"
#include "resources/palette.h"

namespace varnel {

namespace {

constexpr uint32_t opaque(const palette::Rgb& c) {
  const auto byte = [](double v) { return static_cast<uint32_t>(v * 255.0 + 0.5); };
  return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The editor's footer: off-white curve, amber bands, dim 0 dB line.
constexpr uint32_t kBackground = opaque(palette::kPanelBottom);
constexpr uint32_t kPastNyquist = opaque(palette::kTrack);
constexpr uint32_t kGrid = opaque(palette::kSectionEdge);
constexpr uint32_t kZeroDb = opaque(palette::kDimText);
constexpr uint32_t kCurve = opaque(palette::kText);
constexpr uint32_t kBand = opaque(palette::kAccent);

// Room left for the host's rounded frame and its outline.
constexpr int kInsetX = 2;
constexpr int kInsetY = 3;
// Smaller than this, the picture is only its background.
constexpr int kSmallest = 4 * kInsetY;

constexpr double kFillAlpha = 0.10;

constexpr double kGridHz[] = {100.0, 1000.0, 10000.0};

}  // namespace

int ResponsePicture::heightFor(int width, int maxHeight) {
  return std::clamp(std::min((width + 1) / 2, maxHeight), 0, kMaxSide);
}

bool ResponsePicture::draw(const Values& normalized, float sampleRate, int width, int height) {
  width = std::clamp(width, 0, kMaxSide);
  height = std::clamp(height, 0, kMaxSide);
  if (valid_ && normalized == shown_ && sampleRate == rate_ && width == width_ && height == height_)
    return false;
  shown_ = normalized;
  rate_ = sampleRate;
  width_ = width;
  height_ = height;
  valid_ = true;
  ++drawings_;

  pixels_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  fill(kBackground);
  if (width < kSmallest || height < kSmallest) return true;
  left_ = kInsetX;
  right_ = width - kInsetX;
  top_ = kInsetY;
  bottom_ = height - kInsetY;
  placeColumns();
  traceCurve();

  // Under the curve first, over the plain background: whole pixels are
  // stored, not blended. Everything else is drawn over it.
  fillUnderCurve();
  // Past the Nyquist frequency the effect has no response to show.
  const double nyquist = sampleRate > 0.0f ? 0.5 * sampleRate : 0.0;
  if (nyquist < kHighHz)
    fillRect(xOf(std::max(nyquist, kLowHz)), top_, right_, bottom_, kPastNyquist, 1.0);
  if (width >= 100)
    for (double hz : kGridHz)
      if (hz < nyquist) verticalLine(xOf(hz), kGrid, 0.8);
  horizontalLine(-24.0, kGrid, 0.8);
  horizontalLine(0.0, kZeroDb, 0.7);
  bandBars(normalized);
  strokeCurve();
  return true;
}

void ResponsePicture::placeColumns() {
  const int columns = right_ - left_;
  if (columns == columnsWidth_ && rate_ == columnsRate_) return;
  columnsWidth_ = columns;
  columnsRate_ = rate_;
  z1s_.resize(static_cast<size_t>(columns));
  curveY_.resize(static_cast<size_t>(columns));
  response_.set(shown_, rate_ > 0.0f ? rate_ : 44100.0f);
  for (int j = 0; j < columns; ++j) {
    const double hz = kLowHz * std::pow(kHighHz / kLowHz, (j + 0.5) / columns);
    // A column past Nyquist gets no point: marked by a zero z^-1.
    z1s_[j] = hz < 0.5 * rate_ ? response_.z1Of(hz) : std::complex<double>(0.0);
  }
}

double ResponsePicture::xOf(double hz) const {
  return left_ + (right_ - left_) * std::log(hz / kLowHz) / std::log(kHighHz / kLowHz);
}

double ResponsePicture::yOf(double db) const {
  return top_ + (bottom_ - top_) * (kTopDb - db) / (kTopDb - kBottomDb);
}

void ResponsePicture::fill(uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

// Over an opaque pixel, which stays opaque (so premultiplying changes
// nothing): red and blue in one multiply, green in another, each lane
// wide enough for its product, with `alpha` in 256ths.
uint32_t ResponsePicture::blended(uint32_t pixel, uint32_t colour, double alpha) {
  const auto over = static_cast<uint32_t>(std::clamp(alpha, 0.0, 1.0) * 256.0 + 0.5);
  const uint32_t under = 256 - over;
  const uint32_t redBlue =
      (((colour & 0xFF00FFu) * over + (pixel & 0xFF00FFu) * under) >> 8) & 0xFF00FFu;
  const uint32_t green = (((colour & 0xFF00u) * over + (pixel & 0xFF00u) * under) >> 8) & 0xFF00u;
  return 0xFF000000u | redBlue | green;
}

void ResponsePicture::blend(int x, int y, uint32_t colour, double alpha) {
  uint32_t& pixel = pixels_[static_cast<size_t>(y) * width_ + x];
  pixel = blended(pixel, colour, alpha);
}

// A rectangle in pixel coordinates, edges anti-aliased by the part of each
// pixel it covers, clipped to the plot.
void ResponsePicture::fillRect(double x0, double y0, double x1, double y1, uint32_t colour,
                               double alpha) {
  x0 = std::max<double>(x0, left_), x1 = std::min<double>(x1, right_);
  y0 = std::max<double>(y0, top_), y1 = std::min<double>(y1, bottom_);
  if (!(x0 < x1) || !(y0 < y1)) return;
  for (int x = static_cast<int>(x0); x < x1; ++x) {
    const double across = std::min(x + 1.0, x1) - std::max<double>(x, x0);
    for (int y = static_cast<int>(y0); y < y1; ++y) {
      const double down = std::min(y + 1.0, y1) - std::max<double>(y, y0);
      blend(x, y, colour, alpha * across * down);
    }
  }
}

// Grid lines are one pixel wide on whole pixels: crisp at every size.
void ResponsePicture::verticalLine(double x, uint32_t colour, double alpha) {
  const double column = std::floor(x);
  fillRect(column, top_, column + 1.0, bottom_, colour, alpha);
}

void ResponsePicture::horizontalLine(double db, uint32_t colour, double alpha) {
  const double row = std::floor(yOf(db));
  fillRect(left_, row, right_, row + 1.0, colour, alpha);
}

// Each band's gain as a bar rising from the bottom at its centre: full
// height a quarter of the plot at 0 dB, nothing when the band is off.
void ResponsePicture::bandBars(const Values& normalized) {
  const Lattice2ParameterManager& manager = Lattice2ParameterManager::shared();
  const double barWidth = std::max(1.0, (right_ - left_) / 80.0);
  const double tallest = 0.25 * (bottom_ - top_);
  for (int band = 0; band < BankResponse::kFilterCount; ++band) {
    const double hz = kParameters[band].bandFrequency;
    if (!(hz < 0.5 * rate_)) continue;
    const ParameterDescription& p = kParameters[band];
    const double db = manager.normalizedToPlain(band, normalized[band]);
    const double share = std::clamp((db - p.minimum) / (p.maximum - p.minimum), 0.0, 1.0);
    const double x = xOf(hz);
    fillRect(x - barWidth / 2, bottom_ - share * tallest, x + barWidth / 2, bottom_, kBand, 0.75);
  }
}

// The total response's height in each column.
void ResponsePicture::traceCurve() {
  const int columns = right_ - left_;
  for (int j = 0; j < columns; ++j) curveY_[j] = NAN;
  if (!(rate_ > 0.0f)) return;
  response_.set(shown_, rate_);
  for (int j = 0; j < columns; ++j) {
    if (z1s_[j] == std::complex<double>(0.0)) continue;  // past Nyquist
    // Far below the plot the level is held, so every height is finite.
    curveY_[j] = yOf(std::max(response_.totalDb(z1s_[j]), kBottomDb - 12.0));
  }
}

// A light tint from the curve down: the pixel the curve crosses blended by
// how much of it lies below, those under it set outright.
void ResponsePicture::fillUnderCurve() {
  const uint32_t tint = blended(kBackground, kCurve, kFillAlpha);
  for (int j = 0; j < right_ - left_; ++j) {
    const double y = std::max<double>(curveY_[j], top_);
    if (std::isnan(curveY_[j]) || !(y < bottom_)) continue;
    const int crossed = static_cast<int>(y);
    const int x = left_ + j;
    blend(x, crossed, kCurve, kFillAlpha * (crossed + 1.0 - y));
    for (int row = crossed + 1; row < bottom_; ++row)
      pixels_[static_cast<size_t>(row) * width_ + x] = tint;
  }
}

// The curve's line, each column spanning halfway to its neighbours'
// heights so steep slopes stay joined.
void ResponsePicture::strokeCurve() {
  const int columns = right_ - left_;
  const double lineWidth = std::clamp(height_ / 60.0, 1.2, 2.5);
  for (int j = 0; j < columns; ++j) {
    const double y = curveY_[j];
    if (std::isnan(y)) continue;
    const double before = j > 0 && !std::isnan(curveY_[j - 1]) ? (curveY_[j - 1] + y) / 2 : y;
    const double after =
        j + 1 < columns && !std::isnan(curveY_[j + 1]) ? (curveY_[j + 1] + y) / 2 : y;
    const double x = left_ + j;
    fillRect(x, std::min({before, y, after}) - lineWidth / 2, x + 1.0,
             std::max({before, y, after}) + lineWidth / 2, kCurve, 0.95);
  }
}

}  // namespace varnel
