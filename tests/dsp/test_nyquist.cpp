// SPDX-License-Identifier: ISC
// The guard at and above half the sample rate: band-pass and high-pass
// sections fall silent, low-pass sections pass their input through; below
// half the rate the filters keep their ordinary coefficients.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/qvsp_filter_butterworth.h"
#include "dsp/qvsp_filter_moog_bandpass.h"
#include "dsp/qvsp_filter_rbj.h"
#include "dsp_test_util.h"

namespace {

using dsp_test::bits;

constexpr float k_bands[12] = {125, 175, 250, 350, 500, 700, 1000, 1400, 2000, 2800, 4000, 5600};

struct near_half_rate_case {
  float hz, rate;
  float bp_b0, bp_a1, bp_a2;  // band-pass, q 0.6
  float a1, a2;               // cookbook sections, Q 1.31 (the same for both kinds)
  float lp_b0, lp_b1, hp_b0, hp_b1;
};

// Just below half the rate the guard stays out of the way: the filters keep
// their ordinary coefficients, exact values printed once from the verified
// implementation. None of them is the guard's (band and high-pass silent,
// low-pass b0 = 1 and the rest 0): a1 and a2 are near 2 and 1.
TEST(Nyquist, JustBelowHalfRateTheOrdinaryCoefficientsHold) {
  const near_half_rate_case cases[] = {
      {5600.0f, 11201.0f, 0x1.349faap-18f, 0x1.ffff62p+0f, 0x1.fffecap-1f, 0x1.fff19ep+0f,
       0x1.ffe34p-1f, 0x1.fff1ap-1f, 0x1.fff1ap+0f, 0x1.fff1ap-26f, -0x1.fff1ap-25f},
      // Here and below cos w0 rounds to exactly -1, so the high-pass numerator
      // is 0 by the formulas; a1 and a2 show that the guard did not act.
      {std::nextafter(8000.0f, 0.0f), 16000.0f, 0x1.54355p-29f, 0x1p+1f, 0x1p+0f, 0x1p+1f,
       0x1.fffffep-1f, 0x1p+0f, 0x1p+1f, 0.0f, 0.0f},
      {std::nextafter(22050.0f, 0.0f), 44100.0f, 0x1.b6b1bcp-28f, 0x1p+1f, 0x1p+0f, 0x1.fffffcp+0f,
       0x1.fffff6p-1f, 0x1.fffffcp-1f, 0x1.fffffcp+0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    // Both ways to the coefficients: the full recomputation when the rate
    // is set last, the quick one when q is.
    qvsp_filter_moog_bandpass full, quick;
    full.set_q(0.6f);
    full.set_frequency(c.hz);
    full.set_sample_rate(c.rate);
    quick.set_frequency(c.hz);
    quick.set_sample_rate(c.rate);
    quick.set_q(0.6f);
    for (const qvsp_filter_moog_bandpass* bp : {&full, &quick}) {
      const char* path = bp == &full ? " full" : " quick";
      EXPECT_EQ(bp->b0, c.bp_b0) << c.hz << "/" << c.rate << path;
      EXPECT_EQ(bits(bp->b2), bits(-c.bp_b0)) << c.hz << "/" << c.rate << path;
      EXPECT_EQ(bp->a1, c.bp_a1) << c.hz << "/" << c.rate << path;
      EXPECT_EQ(bp->a2, c.bp_a2) << c.hz << "/" << c.rate << path;
    }

    qvsp_filter_rbj_low_pass lp;
    qvsp_filter_rbj_high_pass hp;
    for (qvsp_filter_rbj* s :
         {static_cast<qvsp_filter_rbj*>(&lp), static_cast<qvsp_filter_rbj*>(&hp)}) {
      s->set_q(1.31f);
      s->set_frequency(c.hz);
      s->set_sample_rate(c.rate);
      EXPECT_EQ(s->a1, c.a1) << c.hz << "/" << c.rate;
      EXPECT_EQ(s->a2, c.a2) << c.hz << "/" << c.rate;
    }
    EXPECT_EQ(lp.b0, c.lp_b0) << c.hz << "/" << c.rate;
    EXPECT_EQ(lp.b1, c.lp_b1) << c.hz << "/" << c.rate;
    EXPECT_EQ(lp.b2, c.lp_b0) << c.hz << "/" << c.rate;
    EXPECT_EQ(bits(hp.b0), bits(c.hp_b0)) << c.hz << "/" << c.rate;
    EXPECT_EQ(bits(hp.b1), bits(c.hp_b1)) << c.hz << "/" << c.rate;
    EXPECT_EQ(bits(hp.b2), bits(c.hp_b0)) << c.hz << "/" << c.rate;
  }
}

TEST(Nyquist, AtOrAboveHalfRateCoefficients) {
  const struct {
    float f, r;
  } cases[] = {{8000.0f, 16000.0f},  {8000.0f, 11025.0f},
               {5600.0f, 11200.0f},  {5600.0f, 8000.0f},
               {30000.0f, 44100.0f}, {std::numeric_limits<float>::quiet_NaN(), 44100.0f}};
  for (const auto& c : cases) {
    qvsp_filter_moog_bandpass bp;
    bp.set_frequency(c.f);
    bp.set_sample_rate(c.r);
    for (float q : {0.2f, 0.6f}) {
      bp.set_q(q);  // the quick path keeps the band silent
      EXPECT_EQ(bp.b0, 0.0f);
      EXPECT_EQ(bp.b2, 0.0f);
      EXPECT_EQ(bp.a1, 0.0f);
      EXPECT_EQ(bp.a2, 0.0f);
    }
    qvsp_filter_rbj_low_pass lp;
    lp.set_frequency(c.f);
    lp.set_sample_rate(c.r);
    EXPECT_EQ(lp.b0, 1.0f);
    EXPECT_EQ(lp.b1, 0.0f);
    EXPECT_EQ(lp.b2, 0.0f);
    EXPECT_EQ(lp.a1, 0.0f);
    EXPECT_EQ(lp.a2, 0.0f);
    qvsp_filter_rbj_high_pass hp;
    hp.set_frequency(c.f);
    hp.set_sample_rate(c.r);
    EXPECT_EQ(hp.b0, 0.0f);
    EXPECT_EQ(hp.b1, 0.0f);
    EXPECT_EQ(hp.b2, 0.0f);
    EXPECT_EQ(hp.a1, 0.0f);
    EXPECT_EQ(hp.a2, 0.0f);
  }
}

TEST(Nyquist, ReturningBelowHalfRateRestoresTheFormulas) {
  qvsp_filter_moog_bandpass bp, bp_fresh;
  bp.set_frequency(5600.0f);
  bp.set_q(0.6f);
  bp.set_sample_rate(8000.0f);
  bp.set_q(0.7f);
  bp.set_sample_rate(44100.0f);
  bp_fresh.set_frequency(5600.0f);
  bp_fresh.set_q(0.7f);
  EXPECT_EQ(bits(bp.b0), bits(bp_fresh.b0));
  EXPECT_EQ(bits(bp.a1), bits(bp_fresh.a1));
  EXPECT_EQ(bits(bp.a2), bits(bp_fresh.a2));
}

// The whole bank of one channel at low host rates: every output finite, bands
// and the high-pass at or above half the rate exactly silent, the rest alive.
TEST(Nyquist, FilterBankAtLowHostRates) {
  for (float rate : {16000.0f, 11025.0f, 8000.0f}) {
    qvsp_filter_butterworth_fourth_order_low_pass lp;
    qvsp_filter_butterworth_fourth_order_high_pass hp;
    qvsp_filter_moog_bandpass bands[12];
    lp.set_frequency(80.0f);
    hp.set_frequency(8000.0f);
    for (int i = 0; i < 12; ++i) {
      bands[i].set_frequency(k_bands[i]);
      bands[i].set_q(0.6f);
    }
    lp.set_sample_rate(rate);
    hp.set_sample_rate(rate);
    for (auto& b : bands) b.set_sample_rate(rate);

    dsp_test::noise src;
    double energy[12] = {};
    double lp_energy = 0.0;
    const int n = static_cast<int>(rate) * 10;  // ten seconds
    for (int t = 0; t < n; ++t) {
      const float x = src.next();
      const float yl = lp.process_sample(x);
      const float yh = hp.process_sample(x);
      ASSERT_TRUE(std::isfinite(yl)) << rate;
      ASSERT_EQ(yh, 0.0f) << rate << " sample " << t;
      lp_energy += static_cast<double>(yl) * yl;
      for (int i = 0; i < 12; ++i) {
        const float y = bands[i].process_sample(x);
        ASSERT_TRUE(std::isfinite(y)) << rate << " band " << k_bands[i];
        energy[i] += static_cast<double>(y) * y;
      }
    }
    EXPECT_GT(lp_energy, 0.0);
    for (int i = 0; i < 12; ++i) {
      if (k_bands[i] >= rate * 0.5f)
        EXPECT_EQ(energy[i], 0.0) << rate << " band " << k_bands[i];
      else
        EXPECT_GT(energy[i], 0.0) << rate << " band " << k_bands[i];
    }
  }
}

TEST(Nyquist, LowPassAboveHalfRatePassesThrough) {
  qvsp_filter_butterworth_fourth_order_low_pass lp;
  lp.set_frequency(6000.0f);
  lp.set_sample_rate(8000.0f);
  dsp_test::noise src;
  for (int t = 0; t < 10000; ++t) {
    const float x = src.next();
    ASSERT_EQ(lp.process_sample(x), x);
  }
}

}  // namespace
