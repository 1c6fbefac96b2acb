// SPDX-License-Identifier: ISC
// The response picture: where the curve, the bands and the Nyquist cut land
// in the pixels, its sizes, and that it draws only when something changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "params/lattice2_parameter_manager.h"
#include "params/varnel_parameters.h"
#include "resources/palette.h"
#include "response/response_picture.h"

using varnel::ResponsePicture;

namespace {

// Plain values (dB) of every parameter, as normalized ones.
ResponsePicture::Values normalizedOf(float bandDb, float bandwidth, float wetDb, float dryDb) {
  const Lattice2ParameterManager& manager = Lattice2ParameterManager::shared();
  ResponsePicture::Values values{};
  for (int i = 0; i < varnel::kParameterCount; ++i) {
    const float plain = i == varnel::kBandwidth  ? bandwidth
                        : i == varnel::kWetLevel ? wetDb
                        : i == varnel::kDryLevel ? dryDb
                                                 : bandDb;
    values[i] = manager.plainToNormalized(i, plain);
  }
  return values;
}

// Only the dry path at 0 dB: a flat response.
const ResponsePicture::Values kFlat = normalizedOf(-64.0f, 0.5f, -80.0f, 0.0f);
// Every band fully up and no dry path.
const ResponsePicture::Values kAllBands = normalizedOf(0.0f, 0.5f, 0.0f, -80.0f);

uint32_t pixel(const ResponsePicture& p, int x, int y) { return p.pixels()[y * p.width() + x]; }
int channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }
int brightness(uint32_t pixel) {
  return channel(pixel, 16) + channel(pixel, 8) + channel(pixel, 0);
}
// Amber: much more red than blue.
bool amber(uint32_t pixel) { return channel(pixel, 16) > channel(pixel, 0) + 60; }

// The plot's horizontal position of `hz` in a picture `width` wide.
int columnOf(double hz, int width) {
  return static_cast<int>(2 + (width - 4) * std::log(hz / 20.0) / std::log(1000.0));
}

}  // namespace

TEST(ResponsePicture, PrefersHalfItsWidthWithinTheHostsHeight) {
  const struct {
    int width, maxHeight, expected;
  } cases[] = {{200, 112, 100}, {81, 112, 41}, {400, 112, 112},
               {60, 20, 20},    {0, 112, 0},   {9000, 9000, ResponsePicture::kMaxSide},
               {-5, 10, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ResponsePicture::heightFor(c.width, c.maxHeight), c.expected)
        << c.width << " wide, at most " << c.maxHeight;
}

// Every pixel opaque, rows width * 4 bytes apart, sizes clamped.
TEST(ResponsePicture, DrawsOpaquePixelsAtTheAskedSize) {
  const struct {
    int width, height, expectedWidth, expectedHeight;
  } cases[] = {{200, 100, 200, 100},
               {60, 30, 60, 30},
               {7, 3, 7, 3},
               {100000, 5, ResponsePicture::kMaxSide, 5},
               {0, 0, 0, 0}};
  for (const auto& c : cases) {
    ResponsePicture picture;
    EXPECT_TRUE(picture.draw(kAllBands, 48000.0f, c.width, c.height));
    EXPECT_EQ(picture.width(), c.expectedWidth);
    EXPECT_EQ(picture.height(), c.expectedHeight);
    EXPECT_EQ(picture.stride(), c.expectedWidth * 4);
    for (int i = 0; i < picture.width() * picture.height(); ++i)
      ASSERT_EQ(picture.pixels()[i] >> 24, 0xFFu) << c.width << "x" << c.height << " pixel " << i;
  }
}

// A flat 0 dB response is a level line on the 0 dB row, at every size:
// each column's brightest pixel is on that row.
TEST(ResponsePicture, FlatResponseLiesOnTheZeroDbRow) {
  for (const auto& [width, height] : {std::pair{200, 100}, {80, 40}, {400, 200}}) {
    ResponsePicture picture;
    picture.draw(kFlat, 44100.0f, width, height);
    const double zeroDb = 3 + (height - 6) * 12.0 / 48.0;
    for (int x = 4; x < width - 4; ++x) {
      int brightest = 0;
      for (int y = 1; y < height; ++y)
        if (brightness(pixel(picture, x, y)) > brightness(pixel(picture, x, brightest)))
          brightest = y;
      ASSERT_NEAR(brightest, zeroDb, 1.0) << width << "x" << height << ", column " << x;
    }
  }
}

// A band's bar rises at its centre with its gain, and is gone when the band
// is off; past the Nyquist frequency nothing is drawn but the cut's colour.
TEST(ResponsePicture, ShowsTheBandsAndCutsAtNyquist) {
  ResponsePicture on, off;
  on.draw(kAllBands, 44100.0f, 400, 200);
  off.draw(kFlat, 44100.0f, 400, 200);
  const int bottomRow = 200 - 4;
  for (int band = 0; band < varnel::kParameterCount - 3; ++band) {
    const int x = columnOf(varnel::kParameters[band].bandFrequency, 400);
    const bool lit = amber(pixel(on, x, bottomRow)) || amber(pixel(on, x + 1, bottomRow));
    EXPECT_TRUE(lit) << varnel::kParameters[band].longName;
    EXPECT_FALSE(amber(pixel(off, x, bottomRow)) || amber(pixel(off, x + 1, bottomRow)))
        << varnel::kParameters[band].longName;
  }

  ResponsePicture low;
  low.draw(kAllBands, 22050.0f, 400, 200);
  const uint32_t cut = 0xFF000000u | 14u << 16 | 16u << 8 | 18u;  // the palette's track colour
  for (int y = 10; y < 190; y += 7) EXPECT_EQ(pixel(low, columnOf(15000.0, 400), y), cut) << y;
  // Below Nyquist the same setting has a curve at 15 kHz somewhere.
  int lightest = 0;
  for (int y = 3; y < 197; ++y)
    lightest = std::max(lightest, brightness(pixel(on, columnOf(15000.0, 400), y)));
  EXPECT_GT(lightest, 3 * 100);
}

// Drawing again with nothing changed draws nothing; any value, the rate or
// the size draws anew.
TEST(ResponsePicture, DrawsOnlyWhenSomethingChanged) {
  ResponsePicture picture;
  EXPECT_TRUE(picture.draw(kAllBands, 48000.0f, 200, 100));
  EXPECT_FALSE(picture.draw(kAllBands, 48000.0f, 200, 100));
  EXPECT_EQ(picture.drawings(), 1);

  ResponsePicture::Values moved = kAllBands;
  moved[varnel::kBandwidth] = 0.25f;
  EXPECT_TRUE(picture.draw(moved, 48000.0f, 200, 100));
  EXPECT_TRUE(picture.draw(moved, 96000.0f, 200, 100));
  EXPECT_TRUE(picture.draw(moved, 96000.0f, 120, 60));
  EXPECT_TRUE(picture.draw(moved, 96000.0f, 200, 100));
  EXPECT_FALSE(picture.draw(moved, 96000.0f, 200, 100));
  EXPECT_EQ(picture.drawings(), 5);
}
