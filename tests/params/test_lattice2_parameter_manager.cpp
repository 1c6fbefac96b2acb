// SPDX-License-Identifier: ISC
// the plug-in's parameter table, and the values the effect derives
// from it (factory programs, routing).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "param_test_util.h"
#include "params/lattice2_parameter_manager.h"

namespace {
using L2 = Lattice2ParameterManager;

// One expected parameter of Lattice2ParameterManager. normalizedDefault is where the default plain
// value lands on the parameter's curve; for example Bandwidth 0.6 on 0.05..0.95 gives (0.6 - 0.05)
// / 0.9 = 0.611111.
struct TableRow {
  int index;
  const char* longName;
  const char* shortName;
  const char* label;
  int type;
  float minimum, maximum, defaultValue, normalizedDefault;
};

// Indexes 0..16: fourteen band gains with type code 5 on -64..0 dB whose default 0 dB sits at
// normalized 1, then Bandwidth with type code 0, then Wet and Dry with type code 5. On their wider
// ranges 0 dB sits at 0.449 and -80 dB just above 0.
const TableRow kTable[] = {
    {0, "Low Pass Gain", "Low Pass", "dB", 5, -64, 0, 0, 1},
    {1, " 125Hz Gain", " 125Hz", "dB", 5, -64, 0, 0, 1},
    {2, " 175Hz Gain", " 175Hz", "dB", 5, -64, 0, 0, 1},
    {3, " 250Hz Gain", " 250Hz", "dB", 5, -64, 0, 0, 1},
    {4, " 350Hz Gain", " 350Hz", "dB", 5, -64, 0, 0, 1},
    {5, " 500Hz Gain", " 500Hz", "dB", 5, -64, 0, 0, 1},
    {6, " 700Hz Gain", " 700Hz", "dB", 5, -64, 0, 0, 1},
    {7, "1000Hz Gain", "1000Hz", "dB", 5, -64, 0, 0, 1},
    {8, "1400Hz Gain", "1400Hz", "dB", 5, -64, 0, 0, 1},
    {9, "2000Hz Gain", "2000Hz", "dB", 5, -64, 0, 0, 1},
    {10, "2800Hz Gain", "2800Hz", "dB", 5, -64, 0, 0, 1},
    {11, "4000Hz Gain", "4000Hz", "dB", 5, -64, 0, 0, 1},
    {12, "5600Hz Gain", "5600Hz", "dB", 5, -64, 0, 0, 1},
    {13, "High Pass Gain", "Hi Pass", "dB", 5, -64, 0, 0, 1},
    {14, "Bandwidth", "Bandwdth", "", 0, 0.05f, 0.95f, 0.6f, 0.611111f},
    {15, "Wet Level", "WetLevel", "dB", 5, -80, 15, 0, 0.449039f},
    {16, "Dry Level", "DryLevel", "dB", 5, -80, 0, -80, 0.002299f},
};

// Checks every row of kTable against a fresh manager. Names and labels are asked for with length
// 8, and each must reach extent 9, so bytes up to offset 8 are written even for the empty label
// "". Index 17, one past the table, must read as empty and 0 without adding a parameter.
TEST(Lattice2Table, DefinitionsMatchTheTable) {
  L2 m;
  EXPECT_EQ(m.getParamCount(), 17);
  for (const auto& r : kTable) {
    EXPECT_EQ(m.getLongName(r.index), r.longName);
    EXPECT_EQ(m.getType(r.index), r.type) << r.index;
    EXPECT_EQ(m.getMinimum(r.index), r.minimum) << r.index;
    EXPECT_EQ(m.getMaximum(r.index), r.maximum) << r.index;
    EXPECT_EQ(m.getDefault(r.index), r.defaultValue) << r.index;
    // A fresh manager's plain value equals the default exactly, not as a value rebuilt from the
    // normalized one.
    EXPECT_EQ(m.getPlain(r.index), r.defaultValue) << r.index;
    EXPECT_NEAR(m.getNormalized(r.index), r.normalizedDefault, 1e-6f) << r.index;

    GuardedBuffer name, label;
    m.getName(r.index, name.buf(), 8);
    EXPECT_EQ(name.str(), r.shortName);
    EXPECT_EQ(name.extent(), 9);
    m.getLabel(r.index, label.buf(), 8);
    EXPECT_EQ(label.str(), r.label);
    EXPECT_EQ(label.extent(), 9);
  }
  EXPECT_EQ(m.getLongName(17), "");
  EXPECT_EQ(m.getNormalized(17), 0.0f);
  EXPECT_EQ(m.getParamCount(), 17);
}

// bytes is the expected extent of what getDisplay writes for a length of 8; the byte at bytes - 1
// must be the terminator.
struct DisplayCase {
  int index;
  float normalized;  // < 0: leave the default
  const char* expected;
  int bytes;
};

// Band gains 0..13 show one decimal and write 9 bytes, while Bandwidth, Wet and Dry show a rounded
// integer in width 4 and write 8. Normalized 0.001 on a band shows -81.7, below the -64 minimum,
// because the taper starts under it. Bandwidth 0.3 is plain 0.05 + 0.3 * 0.9 = 0.32, which shows
// as "   0".
TEST(Lattice2Table, Display) {
  const DisplayCase cases[] = {
      {1, -1, " 0.0", 9},    {13, -1, " 0.0", 9},   {0, 0.0f, "-64.0", 9}, {0, 0.001f, "-81.7", 9},
      {5, 0.5f, "-13.0", 9}, {14, 0.6f, "   1", 8}, {14, 0.3f, "   0", 8}, {14, -1, "   1", 8},
      {15, -1, "   0", 8},   {15, 1.0f, "  15", 8}, {15, 0.0f, " -80", 8}, {16, -1, " -80", 8},
  };
  for (const auto& c : cases) {
    L2 m;
    if (c.normalized >= 0.0f) m.setNormalized(c.index, c.normalized);
    GuardedBuffer g;
    m.getDisplay(c.index, g.buf(), 8);
    EXPECT_EQ(g.str(), c.expected) << c.index << " at " << c.normalized;
    EXPECT_EQ(g.extent(), c.bytes) << c.index;
    EXPECT_EQ(g.at(c.bytes - 1), 0);
    EXPECT_TRUE(g.leadIntact());
  }
}

// The band display writes L + 1 bytes for any L and cuts the text to L characters. L = 2 gives
// "-6" and L = 0 gives "". L = 12 still writes 13 bytes.
TEST(Lattice2Table, DisplayOverrideLengths) {
  L2 m;
  m.setNormalized(0, 0.0f);  // "-64.0"
  const struct {
    int L;
    const char* expected;
  } cases[] = {{0, ""}, {2, "-6"}, {5, "-64.0"}, {12, "-64.0"}};
  for (const auto& c : cases) {
    GuardedBuffer g;
    m.getDisplay(0, g.buf(), c.L);
    EXPECT_EQ(g.str(), c.expected);
    EXPECT_EQ(g.extent(), c.L + 1);
  }
  // Compact display goes through the override.
  GuardedBuffer g;
  // Band 1 at its default of 0 dB: the compact form drops the leading space that getDisplay shows
  // in " 0.0".
  m.getCompactDisplay(1, g.buf(), 8);
  EXPECT_EQ(g.str(), "0.0");
  // An undefined index at or below 13 shows a plain value of 0.
  GuardedBuffer u;
  // Index -3 is undefined, yet it is formatted like a band gain with plain 0 rather than left
  // empty.
  m.getDisplay(-3, u.buf(), 8);
  EXPECT_EQ(u.str(), " 0.0");
  EXPECT_EQ(m.getParamCount(), 17);
}

// Band gains and Wet at 0 dB give a gain of 1.0. Dry at -80 dB gives 10^(-80/20) = 0.0001.
TEST(Lattice2Table, WorkingValues) {
  L2 m;
  // Defaults, as the effect's smoothers first see them.
  for (int i = 0; i <= 13; ++i) EXPECT_EQ(m.getWorkingValue(i), 1.0f) << i;
  EXPECT_EQ(m.getWorkingValue(14), 0.6f);  // the default itself, not via the normalized value
  EXPECT_EQ(m.getWorkingValue(15), 1.0f);
  EXPECT_NEAR(m.getWorkingValue(16), 0.0001f, 1e-9f);  // -80 dB, not silence

  m.setNormalized(0, 0.001f);  // plain about -81.7 dB, clamped to -64 for the gain
  EXPECT_EQ(m.getWorkingValue(0), kGainAtMinus64Db);
  m.setNormalized(0, 0.0f);
  EXPECT_EQ(m.getWorkingValue(0), kGainAtMinus64Db);
  m.setNormalized(0, 1.0f);
  EXPECT_EQ(m.getWorkingValue(0), 1.0f);
  // Bandwidth's working value is its plain value, here the top of the range, 0.95.
  m.setNormalized(14, 1.0f);
  EXPECT_EQ(m.getWorkingValue(14), 0.95f);
  m.setNormalized(15, 1.0f);
  // 15 dB gives 10^(15/20), about 5.6234. The bottom of -80..15 then gives the -80 dB gain of
  // 0.0001.
  EXPECT_NEAR(m.getWorkingValue(15), 5.6234f, 1e-4f);
  m.setNormalized(15, 0.0f);
  EXPECT_NEAR(m.getWorkingValue(15), 0.0001f, 1e-9f);
}

// A tolerance of 0 asks for an exact match.
struct GoldenCase {
  int index;
  float plain;
  float normalized;
  float tolerance;
};

// Maps plain levels to normalized values. The top of each range must give exactly 1 and the bottom
// of Bandwidth exactly 0. Bandwidth is linear, so 0.8 gives (0.8 - 0.05) / 0.9 = 0.83333. Every
// result must stay within 0..1.
TEST(Lattice2Table, FactoryProgramGoldenValues) {
  const GoldenCase cases[] = {
      // band gains -64..0 (same curve for 0..13)
      {1, 0.0f, 1.0f, 0},
      {1, -64.0f, 0.022474f, 5e-7f},
      {2, -60.0f, 0.030758f, 5e-7f},
      {3, -52.0f, 0.053560f, 5e-7f},
      {4, -40.0f, 0.11181f, 5e-6f},
      {5, -30.0f, 0.19770f, 5e-6f},
      {6, -24.0f, 0.27545f, 5e-6f},
      {7, -20.0f, 0.34264f, 5e-6f},
      {9, -6.0f, 0.72705f, 5e-6f},
      {0, -30.0f, 0.19770f, 5e-6f},
      {13, -64.0f, 0.022474f, 5e-7f},
      // Dry Level -80..0
      {16, 0.0f, 1.0f, 0},
      {16, -3.0f, 0.85286f, 5e-6f},
      {16, -80.0f, 0.0022993f, 5e-8f},
      // Wet Level -80..15
      {15, 15.0f, 1.0f, 0},
      {15, 6.0f, 0.61951f, 5e-6f},
      {15, 3.0f, 0.52760f, 5e-6f},
      {15, 2.0f, 0.50003f, 5e-6f},
      {15, 1.0f, 0.47387f, 5e-6f},
      {15, -3.0f, 0.38189f, 5e-6f},
      // Bandwidth 0.05..0.95
      {14, 0.95f, 1.0f, 0},
      {14, 0.9f, 0.94444f, 5e-6f},
      {14, 0.8f, 0.83333f, 5e-6f},
      {14, 0.6f, 0.61111f, 5e-6f},
      {14, 0.5f, 0.5f, 1e-7f},
      {14, 0.05f, 0.0f, 0},
  };
  L2 m;
  for (const auto& c : cases) {
    const float n = m.plainToNormalized(c.index, c.plain);
    if (c.tolerance == 0.0f)
      EXPECT_EQ(n, c.normalized) << c.index << " plain " << c.plain;
    else
      EXPECT_NEAR(n, c.normalized, c.tolerance) << c.index << " plain " << c.plain;
    EXPECT_GE(n, 0.0f);
    EXPECT_LE(n, 1.0f);
  }
}

TEST(Lattice2Table, DecibelWorkingValueIsDoublePrecisionPower) {
  // The gain factor the smoothers get, 10^(dB / 20) in double precision
  // rounded to float. At -64 and -13 dB a single-precision power gives
  // another value.
  const struct {
    int index;
    float plain, working;
  } cases[] = {
      {3, -64.0f, kGainAtMinus64Db},
      {3, -30.0f, 0x1.030dc4p-5f},  // 0.0316227749
      {3, -13.0f, 0x1.ca7d76p-3f},  // 0.22387211
      {3, -6.0f, 0x1.009b9cp-1f},   // 0.501187205
      {3, -0.1f, 0x1.fa23a2p-1f},   // 0.988553107
      {3, 0.0f, 1.0f},
      {15, 15.0f, 0x1.67e6p+2f},  // 5.62341309
  };
  L2 m;
  for (const auto& c : cases)
    EXPECT_EQ(m.plainToWorking(c.index, c.plain), c.working)
        << c.index << " at " << c.plain << " dB";
}

// Each band-pass filter is tuned to the frequency its name shows the host.
TEST(Lattice2Table, BandFrequenciesMatchTheirNames) {
  // std::stof reads the leading number of each long name, skipping the space in " 125Hz Gain" and
  // stopping at "Hz". The suffix check then requires that exactly "Hz Gain" ends the name.
  L2 m;
  for (int band = 0; band < L2::kNumBands; ++band) {
    const std::string name = m.getLongName(varnel::kFirstBandGain + band);
    EXPECT_EQ(std::stof(name), L2::kBandFrequencies[band]) << name;
    EXPECT_EQ(name.substr(name.size() - 7), "Hz Gain") << name;
  }
}
}  // namespace

// What a user types into the editor's field: the host text and its
// everyday variants give the value, clamped to the range; anything else is
// refused and leaves the value alone, in any locale.
TEST(Lattice2TypedValues, AcceptTheHostTextAndItsEverydayVariants) {
  // normalizedOfTyped is called on the shared const instance, so parsing typed text must not need
  // to change stored state.
  const L2& params = L2::shared();
  constexpr int kBand = 7;  // 1000Hz Gain, -64..0 dB
  const struct {
    int index;
    const char* text;
    float plain;  // NAN: refused
  } cases[] = {
      {kBand, "-12.0 dB", -12.0f},
      {kBand, "-12", -12.0f},
      {kBand, "-12 dB", -12.0f},
      {kBand, "-12.5dB", -12.5f},
      {kBand, "  -12.5 DB ", -12.5f},
      {kBand,
       "\xE2\x88\x92"
       "12",
       -12.0f},
      {kBand, "-12,5", -12.5f},
      {kBand, "-.5", -0.5f},
      {kBand, "+3", 0.0f},      // clamped to the top
      {kBand, "-100", -64.0f},  // and to the bottom
      {kBand, "-12 Hz", NAN},
      {kBand, "-12.5.3", NAN},
      {kBand, "-12,5.3", NAN},
      {kBand, "1e3", NAN},
      {kBand, "minus twelve", NAN},
      {kBand, "", NAN},
      {kBand, "-", NAN},
      {kBand, "dB", NAN},
      {kBand, "-0000000000000000000000000000000000012", NAN},  // longer than any value
      {varnel::kBandwidth, "0.25", 0.25f},
      {varnel::kBandwidth, "0,25", 0.25f},
      {varnel::kBandwidth, "0.25 dB", NAN},
      {varnel::kWetLevel, "+6 dB", 6.0f},
      {-1, "0", NAN},
      {varnel::kParameterCount, "0", NAN},
  };
  for (const auto& c : cases) {
    // 0.123 is a sentinel; a refused text must leave it untouched.
    float normalized = 0.123f;
    const bool ok = params.normalizedOfTyped(c.index, c.text, &normalized);
    if (std::isnan(c.plain)) {
      EXPECT_FALSE(ok) << "'" << c.text << "'";
      EXPECT_EQ(normalized, 0.123f) << "'" << c.text << "'";
    } else {
      ASSERT_TRUE(ok) << "'" << c.text << "'";
      // The result is checked after converting back to plain, since the normalized value passes
      // through the taper.
      EXPECT_NEAR(params.normalizedToPlain(c.index, normalized), c.plain, 1e-3f)
          << "'" << c.text << "'";
    }
  }
}
