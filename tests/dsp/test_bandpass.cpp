// SPDX-License-Identifier: ISC
// band-pass filter.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "dsp/qvsp_filter_moog_bandpass.h"
#include "dsp_test_util.h"

namespace {

using dsp_test::bits;
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();

// Every field of the filter as raw bits, to compare states exactly.
std::array<std::uint32_t, 18> snapshot(const qvsp_filter_moog_bandpass& f) {
  return {bits(f.sample_rate),
          bits(f.sample_period),
          bits(f.samples_per_ms),
          bits(f.frequency),
          bits(f.q),
          bits(f.b0),
          bits(f.b2),
          bits(f.a1),
          bits(f.a2),
          bits(f.x1),
          bits(f.x2),
          bits(f.y1),
          bits(f.y2),
          bits(f.omega),
          bits(f.cos_w),
          bits(f.sin_w),
          bits(f.alpha),
          bits(f.a0)};
}

void run_noise(qvsp_filter_moog_bandpass& f, int n) {
  dsp_test::noise src;
  for (int i = 0; i < n; ++i) f.process_sample(src.next());
}

TEST(Bandpass, ConstructedState) {
  qvsp_filter_moog_bandpass f;
  EXPECT_EQ(f.frequency, 1000.0f);
  EXPECT_EQ(f.q, 0.2f);
  EXPECT_EQ(f.sample_rate, 44100.0f);
  EXPECT_EQ(f.x1, 0.0f);
  EXPECT_EQ(f.x2, 0.0f);
  EXPECT_EQ(f.y1, 0.0f);
  EXPECT_EQ(f.y2, 0.0f);
  EXPECT_EQ(f.b2, -f.b0);
  EXPECT_GT(f.b0, 0.0f);
}

struct bandpass_coefficients {
  float hz, q, rate;
  float b0, a1, a2;
};

// Printed once from the verified implementation (glibc's cosf and sinf);
// each lies within 1.4e-7 of a double-precision evaluation. b2 is -b0.
TEST(Bandpass, CoefficientsAreExact) {
  const bandpass_coefficients cases[] = {
      // Hz, q, rate: b0, a1, a2
      {1000.0f, 0.2f, 44100.0f, 0x1.b8277cp-8f, -0x1.f76884p+0f, 0x1.f91f62p-1f},  // as constructed
      {1400.0f, 0.6f, 44100.0f, 0x1.a861dep-9f, -0x1.f43934p+0f, 0x1.fcaf3cp-1f},
      {125.0f, 0.05f, 44100.0f, 0x1.83e1dap-9f, -0x1.fe6764p+0f, 0x1.fcf83ep-1f},
      {5600.0f, 0.95f, 44100.0f, 0x1.e514cep-8f, -0x1.62d9e6p+0f, 0x1.f86baep-1f},
      {2800.0f, 0.6f, 48000.0f, 0x1.7ec486p-8f, -0x1.db339p+0f, 0x1.fa04eep-1f},
      {500.0f, 0.0f, 96000.0f, 0x1.038afp-5f, -0x1.ef835ap+0f, 0x1.df8eap-1f},
  };
  for (const auto& c : cases) {
    qvsp_filter_moog_bandpass f;
    f.set_frequency(c.hz);
    f.set_sample_rate(c.rate);
    f.set_q(c.q);
    EXPECT_EQ(f.b0, c.b0) << c.hz << " Hz q " << c.q << " at " << c.rate;
    EXPECT_EQ(f.a1, c.a1) << c.hz << " Hz q " << c.q << " at " << c.rate;
    EXPECT_EQ(f.a2, c.a2) << c.hz << " Hz q " << c.q << " at " << c.rate;
    EXPECT_EQ(bits(f.b2), bits(-c.b0)) << c.hz << " Hz q " << c.q << " at " << c.rate;
  }
}

TEST(Bandpass, QuickSetQPathEqualsFullRecomputation) {
  // The quick path calls sin alone; the full one may get sin and cos from one
  // sincos call: both must give the same bits for every band and common rate.
  const float bands[] = {125, 175, 250, 350, 500, 700, 1000, 1400, 2000, 2800, 4000, 5600};
  for (float rate : {44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
    for (float hz : bands) {
      for (float q : {0.0f, 0.05f, 0.37f, 0.6f, 0.95f}) {
        qvsp_filter_moog_bandpass quick, full;
        quick.set_frequency(hz);
        quick.set_sample_rate(rate);
        quick.set_q(q);  // quick path
        full.q = q;
        full.set_frequency(hz);
        full.set_sample_rate(rate);  // full path
        EXPECT_EQ(bits(quick.b0), bits(full.b0)) << hz << " " << rate << " " << q;
        EXPECT_EQ(bits(quick.a1), bits(full.a1)) << hz << " " << rate << " " << q;
        EXPECT_EQ(bits(quick.a2), bits(full.a2)) << hz << " " << rate << " " << q;
      }
    }
  }
}

TEST(Bandpass, ConstructedCoefficientsEqualRunTimeRecomputation) {
  // Guards against the compiler folding sin/cos of the constructor's
  // constants at compile time (which may differ from the run-time libm).
  qvsp_filter_moog_bandpass f;
  const auto constructed = snapshot(f);
  f.set_sample_rate(dsp_test::opaque(44100.0f));
  EXPECT_EQ(snapshot(f), constructed);
}

TEST(Bandpass, UnityGainAtCentre) {
  for (float q : {0.0f, 0.05f, 0.2f, 0.6f, 0.95f}) {
    qvsp_filter_moog_bandpass f;
    f.set_q(q);
    EXPECT_NEAR(dsp_test::gain_db(f, 1000.0, 44100.0), 0.0, 0.01) << "q " << q;
  }
}

TEST(Bandpass, AttenuationAt1100HzFor1000HzCentre) {
  // Expected: about 1.2, 15.5 and 19.3 dB; measured 1.240, 15.460, 19.325.
  const struct {
    float q;
    double db;
  } cases[] = {{0.05f, -1.24}, {0.6f, -15.46}, {0.95f, -19.32}};
  for (const auto& c : cases) {
    qvsp_filter_moog_bandpass f;
    f.set_q(c.q);
    EXPECT_NEAR(dsp_test::gain_db(f, 1100.0, 44100.0), c.db, 0.02) << "q " << c.q;
  }
}

TEST(Bandpass, DcSettlesToZero) {
  qvsp_filter_moog_bandpass f;
  f.set_q(0.6f);
  float y = 1.0f;
  for (int i = 0; i < 441000; ++i) y = f.process_sample(1.0f);
  EXPECT_NEAR(y, 0.0f, 1e-6f);
}

TEST(Bandpass, ZeroInputAfterResetGivesExactZero) {
  qvsp_filter_moog_bandpass f;
  run_noise(f, 1000);
  f.reset();
  EXPECT_EQ(f.x1, 0.0f);
  EXPECT_EQ(f.y2, 0.0f);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(f.process_sample(0.0f), 0.0f);
}

TEST(Bandpass, Y2FlushOfZeroOrSubnormalPreviousOutput) {
  const float sub = std::numeric_limits<float>::denorm_min();
  const float half_min = std::numeric_limits<float>::min() / 2.0f;
  const float largest_sub = std::numeric_limits<float>::min() - sub;
  // y1 still enters this sample unflushed: the output is -a1 * y1 (a1 is
  // about -1.97 in the constructed filter), itself zero, subnormal or, from
  // the largest subnormal, just normal.
  const struct {
    float y1, y;
  } flushed[] = {{sub, 0x1p-148f},
                 {-sub, -0x1p-148f},
                 {half_min, 0x1.f76884p-127f},
                 {-half_min, -0x1.f76884p-127f},
                 {largest_sub, 0x1.f7688p-126f},
                 {-largest_sub, -0x1.f7688p-126f},
                 {0.0f, 0.0f},
                 {-0.0f, 0.0f}};
  for (const auto& c : flushed) {
    qvsp_filter_moog_bandpass f;
    f.y1 = c.y1;
    const float y = f.process_sample(0.0f);
    EXPECT_EQ(bits(f.y2), 0u) << "y1 " << c.y1;  // +0 exactly
    EXPECT_EQ(bits(y), bits(c.y)) << "y1 " << c.y1;
    EXPECT_EQ(bits(f.y1), bits(c.y)) << "y1 " << c.y1;  // the new y1 is not flushed either
  }
  const float kept[] = {std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
                        1e-30f, -0.5f, std::numeric_limits<float>::infinity()};
  for (float y1 : kept) {
    qvsp_filter_moog_bandpass f;
    f.y1 = y1;
    f.process_sample(0.0f);
    EXPECT_EQ(bits(f.y2), bits(y1));
  }
}

TEST(Bandpass, ProcessSampleShiftsHistory) {
  qvsp_filter_moog_bandpass f;
  f.x1 = 0.25f;
  f.x2 = -0.5f;
  f.y1 = 0.125f;
  f.y2 = 0.75f;
  const float y = f.process_sample(1.0f);
  EXPECT_EQ(y, -0x1.efa9e6p-2f);  // constructed filter (1000 Hz, q 0.2, 44100 Hz)
  EXPECT_EQ(f.x1, 1.0f);
  EXPECT_EQ(f.x2, 0.25f);
  EXPECT_EQ(f.y2, 0.125f);
  EXPECT_EQ(f.y1, y);
}

// The 1000 Hz band at the default bandwidth (q 0.6, 44100 Hz) fed
// dsp_test::k_fixed_input. Any other order of the four products and three
// sums changes at least one output bit.
TEST(Bandpass, FixedInputGivesExactOutput) {
  const float expected[12] = {0x0p+0f,        0x0p+0f,        0x0p+0f,        0x1.3065cap-9f,
                              0x1.c1073cp-9f, 0x1.639c44p-9f, 0x1.3df784p-8f, 0x1.04ccep-8f,
                              0x1.044618p-9f, 0x1.58df2p-11f, 0x1.7776ap-11f, 0x1.57193cp-9f};
  qvsp_filter_moog_bandpass f;
  f.set_q(0.6f);
  for (int n = 0; n < 12; ++n)
    EXPECT_EQ(bits(f.process_sample(dsp_test::k_fixed_input[n])), bits(expected[n]))
        << "sample " << n;
}

TEST(Bandpass, SameQOrFrequencyLeavesStateUntouched) {
  qvsp_filter_moog_bandpass f;
  f.set_q(0.6f);
  run_noise(f, 500);
  const auto before = snapshot(f);
  f.set_q(0.6f);
  f.set_frequency(1000.0f);
  EXPECT_EQ(snapshot(f), before);
}

TEST(Bandpass, ChangedQRecomputesButKeepsHistory) {
  qvsp_filter_moog_bandpass f;
  run_noise(f, 500);
  const float x1 = f.x1, y1 = f.y1;
  const float b0 = f.b0;
  f.set_q(0.9f);
  EXPECT_NE(f.b0, b0);
  EXPECT_EQ(f.x1, x1);
  EXPECT_EQ(f.y1, y1);
}

TEST(Bandpass, NaNQRecomputesToNaN) {
  qvsp_filter_moog_bandpass f;
  f.set_q(k_nan);
  EXPECT_TRUE(std::isnan(f.q));
  EXPECT_TRUE(std::isnan(f.b0));
  EXPECT_TRUE(std::isnan(f.a1));
  EXPECT_TRUE(std::isnan(f.a2));
  f.set_q(0.6f);  // NaN compares unequal, so a real value recomputes again
  qvsp_filter_moog_bandpass g;
  g.set_q(0.6f);
  EXPECT_EQ(bits(f.b0), bits(g.b0));
  EXPECT_EQ(bits(f.a1), bits(g.a1));
}

TEST(Bandpass, SetQFromControlSquareLaw) {
  // 0..1 onto 0.05..0.95 along a square law; the single-precision results.
  // At 0.3 the product's order shows: 0.9 * (0.3 * 0.3) would be one ulp lower.
  const struct {
    float control, q;
  } cases[] = {{0.0f, 0x1.99999ap-5f},   // 0.05
               {0.3f, 0x1.0c49bcp-3f},   // 0.131
               {0.5f, 0x1.19999ap-2f},   // 0.275
               {1.0f, 0x1.e66666p-1f}};  // 0.95
  for (const auto& c : cases) {
    qvsp_filter_moog_bandpass f;
    f.set_q_from_control(c.control);
    EXPECT_EQ(f.q, c.q) << "control " << c.control;
  }
}

TEST(Bandpass, SameSampleRateStillClearsHistory) {
  qvsp_filter_moog_bandpass f;
  run_noise(f, 500);
  const float b0 = f.b0;
  f.set_sample_rate(44100.0f);
  EXPECT_EQ(f.x1, 0.0f);
  EXPECT_EQ(f.x2, 0.0f);
  EXPECT_EQ(f.y1, 0.0f);
  EXPECT_EQ(f.y2, 0.0f);
  EXPECT_EQ(f.b0, b0);
}

}  // namespace
