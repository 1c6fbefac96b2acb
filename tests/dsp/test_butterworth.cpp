// cookbook sections and the fourth-order Butterworth filters.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/qvsp_filter_butterworth.h"
#include "dsp/qvsp_filter_rbj.h"
#include "dsp_test_util.h"

namespace {

using dsp_test::bits;

TEST(RbjSection, ConstructedState) {
  qvsp_filter_rbj_low_pass lp;
  qvsp_filter_rbj_high_pass hp;
  for (qvsp_filter_rbj* s : {static_cast<qvsp_filter_rbj*>(&lp), static_cast<qvsp_filter_rbj*>(&hp)}) {
    EXPECT_EQ(s->frequency, 1000.0f);
    EXPECT_EQ(s->q, 0.707f);
    EXPECT_EQ(s->sample_rate, 44100.0f);
    EXPECT_EQ(s->x1, 0.0f);
    EXPECT_EQ(s->y2, 0.0f);
    EXPECT_EQ(s->offset, 1e-12f);
    EXPECT_FLOAT_EQ(s->offset, 9.9999999600e-13f);
  }
}

TEST(RbjSection, ConstructedCoefficientsEqualRunTimeRecomputation) {
  qvsp_filter_butterworth_fourth_order_low_pass lp;
  qvsp_filter_butterworth_fourth_order_high_pass hp;
  for (qvsp_filter_rbj* s : {static_cast<qvsp_filter_rbj*>(&lp.first), static_cast<qvsp_filter_rbj*>(&lp.second),
                             static_cast<qvsp_filter_rbj*>(&hp.first), static_cast<qvsp_filter_rbj*>(&hp.second)}) {
    const float before[] = {s->a1, s->a2, s->b0, s->b1, s->b2, s->w0, s->cos_w0, s->sin_w0, s->alpha};
    s->set_sample_rate(dsp_test::opaque(44100.0f));
    const float after[] = {s->a1, s->a2, s->b0, s->b1, s->b2, s->w0, s->cos_w0, s->sin_w0, s->alpha};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bits(before[i]), bits(after[i])) << i;
  }
}

TEST(RbjSection, CoefficientsFollowTheWrittenOrder) {
  const float f = 8000.0f, q = 1.31f;
  const float w0 = dsp_test::opaque(static_cast<float>(8000.0 * dsp_test::k_two_pi / 44100.0));
  const float c = std::cos(w0), s = std::sin(w0);
  const float alpha = std::sinh(dsp_test::opaque(1.0f / (q * 2.0f))) * s;
  const float k = 1.0f / (alpha + 1.0f);

  qvsp_filter_rbj_low_pass lp;
  lp.set_q(q);
  lp.set_frequency(f);
  EXPECT_EQ(lp.w0, w0);
  EXPECT_EQ(lp.cos_w0, c);
  EXPECT_EQ(lp.sin_w0, s);
  EXPECT_EQ(lp.alpha, alpha);
  EXPECT_EQ(lp.a1, (c * -2.0f) * k);
  EXPECT_EQ(lp.a2, (1.0f - alpha) * k);
  EXPECT_EQ(lp.b1, (1.0f - c) * k);
  EXPECT_EQ(lp.b0, k * ((1.0f - c) * 0.5f));
  EXPECT_EQ(lp.b2, lp.b0);

  qvsp_filter_rbj_high_pass hp;
  hp.set_q(q);
  hp.set_frequency(f);
  EXPECT_EQ(hp.a1, (c * -2.0f) * k);
  EXPECT_EQ(hp.a2, (1.0f - alpha) * k);
  EXPECT_EQ(hp.b1, (-1.0f - c) * k);
  EXPECT_EQ(hp.b0, k * ((c + 1.0f) * 0.5f));
  EXPECT_EQ(hp.b2, hp.b0);
}

TEST(RbjSection, ProcessSampleAddsAlternatingOffsetToY2) {
  qvsp_filter_rbj_low_pass s;
  s.x1 = 0.5f;
  s.x2 = -0.25f;
  s.y1 = 0.125f;
  s.y2 = 0.0625f;
  const float y = s.process_sample(1.0f);
  EXPECT_EQ(y, (((s.b1 * 0.5f + s.b0 * 1.0f) + s.b2 * -0.25f) - s.a1 * 0.125f) - s.a2 * 0.0625f);
  EXPECT_EQ(s.x1, 1.0f);
  EXPECT_EQ(s.x2, 0.5f);
  EXPECT_EQ(s.y2, 0.125f + 1e-12f);
  EXPECT_EQ(s.y1, y);
  EXPECT_EQ(s.offset, -1e-12f);
  s.process_sample(0.0f);
  EXPECT_EQ(s.y2, y + -1e-12f);
  EXPECT_EQ(s.offset, 1e-12f);
}

TEST(RbjSection, ProcessSamplePlainHasNoOffset) {
  qvsp_filter_rbj_high_pass s;
  s.y1 = 0.125f;
  const float y = s.process_sample_plain(1.0f);
  EXPECT_EQ(s.y2, 0.125f);
  EXPECT_EQ(s.y1, y);
  EXPECT_EQ(s.offset, 1e-12f);  // neither added nor flipped
}

TEST(RbjSection, ResetKeepsOffsetSign) {
  qvsp_filter_rbj_low_pass s;
  s.process_sample(1.0f);
  ASSERT_EQ(s.offset, -1e-12f);
  s.reset();
  EXPECT_EQ(s.x1, 0.0f);
  EXPECT_EQ(s.x2, 0.0f);
  EXPECT_EQ(s.y1, 0.0f);
  EXPECT_EQ(s.y2, 0.0f);
  EXPECT_EQ(s.offset, -1e-12f);
}

TEST(RbjSection, BypassOnPassesThroughOffRestores) {
  qvsp_filter_rbj_high_pass s, fresh;
  s.set_bypass(true);
  dsp_test::noise src;
  for (int i = 0; i < 100; ++i) {
    const float x = src.next();
    ASSERT_EQ(s.process_sample(x), x);
  }
  s.set_bypass(false);
  EXPECT_EQ(s.x1, 0.0f);
  EXPECT_EQ(s.y1, 0.0f);
  EXPECT_EQ(bits(s.b0), bits(fresh.b0));
  EXPECT_EQ(bits(s.b1), bits(fresh.b1));
  EXPECT_EQ(bits(s.a1), bits(fresh.a1));
  EXPECT_EQ(bits(s.a2), bits(fresh.a2));
}

TEST(RbjSection, SetQFromControl) {
  qvsp_filter_rbj_low_pass s;
  s.set_q_from_control(0.5f);
  EXPECT_EQ(s.q, 0.5f * 10.0f + 1.0f);
}

TEST(Butterworth, SectionsHoldTheirQ) {
  qvsp_filter_butterworth_fourth_order_low_pass lp;
  qvsp_filter_butterworth_fourth_order_high_pass hp;
  EXPECT_EQ(lp.first.q, 0.54f);
  EXPECT_EQ(lp.second.q, 1.31f);
  EXPECT_EQ(hp.first.q, 0.54f);
  EXPECT_EQ(hp.second.q, 1.31f);
}

struct attenuation_case {
  bool high_pass;
  double hz, db;
};

TEST(Butterworth, AttenuationAt44100) {
  // Expected: LP 80 Hz about 4.4 / 24.9 / 0.8 dB at 80 / 160 / 40 Hz; HP 8000 Hz
  // about 4.4 / 27.9 / 0.4 dB at 8000 / 4000 / 16000 Hz. Measured values:
  const attenuation_case cases[] = {
      {false, 80.0, -4.42},   {false, 160.0, -24.92}, {false, 40.0, -0.84},
      {true, 8000.0, -4.42},  {true, 4000.0, -27.93}, {true, 16000.0, -0.37},
  };
  for (const auto& c : cases) {
    double db;
    if (c.high_pass) {
      qvsp_filter_butterworth_fourth_order_high_pass f;
      f.set_frequency(8000.0f);
      db = dsp_test::gain_db(f, c.hz, 44100.0);
    } else {
      qvsp_filter_butterworth_fourth_order_low_pass f;
      f.set_frequency(80.0f);
      db = dsp_test::gain_db(f, c.hz, 44100.0);
    }
    EXPECT_NEAR(db, c.db, 0.02) << (c.high_pass ? "HP " : "LP ") << c.hz << " Hz";
  }
}

template <class Cascade>
void expect_silence_behaviour(float corner) {
  Cascade f;
  f.set_frequency(corner);
  EXPECT_EQ(f.process_sample(0.0f), 0.0f);
  float prev = 0.0f;
  for (int n = 1; n < 200000; ++n) {
    const float y = f.process_sample(0.0f);
    ASSERT_NE(y, 0.0f) << "sample " << n;
    if (n > 100000) {
      ASSERT_GT(std::fabs(y), 2.0e-13f) << n;
      ASSERT_LT(std::fabs(y), 3.0e-13f) << n;
      ASSERT_NE(std::signbit(y), std::signbit(prev)) << n;
    }
    prev = y;
  }
}

TEST(Butterworth, SilenceGivesTinyAlternatingSignal) {
  expect_silence_behaviour<qvsp_filter_butterworth_fourth_order_low_pass>(80.0f);
  expect_silence_behaviour<qvsp_filter_butterworth_fourth_order_high_pass>(8000.0f);
}

TEST(Butterworth, SignalPassesSecondSectionFirst) {
  qvsp_filter_butterworth_fourth_order_low_pass f;
  qvsp_filter_rbj_low_pass a, b;  // a: Q 0.54, b: Q 1.31
  f.set_frequency(80.0f);
  a.set_frequency(80.0f);
  b.set_frequency(80.0f);
  a.set_q(0.54f);
  b.set_q(1.31f);
  dsp_test::noise src;
  for (int i = 0; i < 1000; ++i) {
    const float x = src.next();
    ASSERT_EQ(bits(f.process_sample(x)), bits(a.process_sample(b.process_sample(x))));
  }
}

TEST(Butterworth, SameFrequencyChangesNothingNewRateClearsBoth) {
  qvsp_filter_butterworth_fourth_order_high_pass f;
  f.set_frequency(8000.0f);
  dsp_test::noise src;
  for (int i = 0; i < 100; ++i) f.process_sample(src.next());
  const float a1 = f.first.a1, x1 = f.first.x1, y1 = f.second.y1;
  f.set_frequency(8000.0f);
  EXPECT_EQ(f.first.a1, a1);
  EXPECT_EQ(f.first.x1, x1);
  EXPECT_EQ(f.second.y1, y1);

  f.reset();  // the cascade's reset leaves the sections' history
  EXPECT_EQ(f.first.x1, x1);

  f.set_q(5.0f);  // only the cascade's own q
  EXPECT_EQ(f.first.q, 0.54f);
  EXPECT_EQ(f.second.q, 1.31f);

  f.set_sample_rate(44100.0f);
  for (const qvsp_filter_rbj* s : {static_cast<const qvsp_filter_rbj*>(&f.first),
                                   static_cast<const qvsp_filter_rbj*>(&f.second)}) {
    EXPECT_EQ(s->x1, 0.0f);
    EXPECT_EQ(s->x2, 0.0f);
    EXPECT_EQ(s->y1, 0.0f);
    EXPECT_EQ(s->y2, 0.0f);
  }
  EXPECT_EQ(f.first.a1, a1);
}

}  // namespace
