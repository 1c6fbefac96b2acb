// The guard at and above half the sample rate: band-pass and high-pass
// sections fall silent, low-pass
// sections pass their input through; below half the rate every coefficient is
// bit-identical to the written formulas.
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

// The textbook formulas, unguarded, written out independently of the library.
struct bp_ref {
  float b0, b2, a1, a2;
};
bp_ref bandpass_formula(float f, float r, float q) {
  const float w = dsp_test::opaque(static_cast<float>(static_cast<double>(f) * dsp_test::k_two_pi / static_cast<double>(r)));
  const float c = std::cos(w), s = std::sin(w);
  const float alpha = s / ((q + 0.01f) / 0.01f);
  const float a0 = alpha + 1.0f;
  return {alpha / a0, -(alpha / a0), (c * -2.0f) / a0, (1.0f - alpha) / a0};
}
struct rbj_ref {
  float a1, a2, b0, b1, b2;
};
rbj_ref rbj_formula(bool high, float f, float r, float q) {
  const float w = dsp_test::opaque(static_cast<float>(static_cast<double>(f) * dsp_test::k_two_pi / static_cast<double>(r)));
  const float c = std::cos(w), s = std::sin(w);
  const float alpha = std::sinh(dsp_test::opaque(1.0f / (q * 2.0f))) * s;
  const float k = 1.0f / (alpha + 1.0f);
  const float b1 = high ? (-1.0f - c) * k : (1.0f - c) * k;
  const float b0 = high ? k * ((c + 1.0f) * 0.5f) : k * ((1.0f - c) * 0.5f);
  return {(c * -2.0f) * k, (1.0f - alpha) * k, b0, b1, b0};
}

TEST(Nyquist, UnguardedFormulasAreUnstableThere) {
  // The fault being mended: |a2| >= 1 puts a pole on or outside the unit circle.
  EXPECT_GE(std::fabs(rbj_formula(true, 8000.0f, 16000.0f, 0.54f).a2), 1.0f);
  EXPECT_GT(std::fabs(rbj_formula(true, 8000.0f, 11025.0f, 1.31f).a2), 1.0f);
  EXPECT_GT(std::fabs(bandpass_formula(5600.0f, 11025.0f, 0.6f).a2), 1.0f);
}

TEST(Nyquist, BelowHalfRateBitIdenticalToFormulas) {
  const struct {
    float f, r;
  } cases[] = {
      {80.0f, 44100.0f},  {1000.0f, 44100.0f}, {5600.0f, 44100.0f},  {8000.0f, 44100.0f},
      {5600.0f, 16000.0f}, {7999.0f, 16000.0f}, {5600.0f, 11201.0f},
      {std::nextafter(8000.0f, 0.0f), 16000.0f}, {std::nextafter(22050.0f, 0.0f), 44100.0f},
  };
  for (const auto& c : cases) {
    for (float q : {0.0f, 0.05f, 0.6f, 0.95f}) {
      qvsp_filter_moog_bandpass bp;
      bp.set_frequency(c.f);
      bp.set_sample_rate(c.r);
      bp.set_q(q);  // quick path
      const bp_ref ref = bandpass_formula(c.f, c.r, q);
      EXPECT_EQ(bits(bp.b0), bits(ref.b0)) << c.f << "/" << c.r << " q " << q;
      EXPECT_EQ(bits(bp.b2), bits(ref.b2));
      EXPECT_EQ(bits(bp.a1), bits(ref.a1));
      EXPECT_EQ(bits(bp.a2), bits(ref.a2));
    }
    for (bool high : {false, true}) {
      for (float q : {0.54f, 1.31f}) {
        qvsp_filter_rbj_low_pass lp;
        qvsp_filter_rbj_high_pass hp;
        qvsp_filter_rbj& s = high ? static_cast<qvsp_filter_rbj&>(hp) : lp;
        s.set_q(q);
        s.set_frequency(c.f);
        s.set_sample_rate(c.r);
        const rbj_ref ref = rbj_formula(high, c.f, c.r, q);
        EXPECT_EQ(bits(s.a1), bits(ref.a1)) << c.f << "/" << c.r << (high ? " HP" : " LP");
        EXPECT_EQ(bits(s.a2), bits(ref.a2));
        EXPECT_EQ(bits(s.b0), bits(ref.b0));
        EXPECT_EQ(bits(s.b1), bits(ref.b1));
        EXPECT_EQ(bits(s.b2), bits(ref.b2));
      }
    }
  }
}

TEST(Nyquist, AtOrAboveHalfRateCoefficients) {
  const struct {
    float f, r;
  } cases[] = {{8000.0f, 16000.0f}, {8000.0f, 11025.0f}, {5600.0f, 11200.0f}, {5600.0f, 8000.0f},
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
