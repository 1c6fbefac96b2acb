// SPDX-License-Identifier: ISC
// cookbook sections and the fourth-order Butterworth filters.
#include <gtest/gtest.h>

#include <cmath>

#include "dsp/qvsp_filter_butterworth.h"
#include "dsp/qvsp_filter_rbj.h"
#include "dsp_test_util.h"

namespace {

using dsp_test::bits;

// Both kinds of section start at 1000 Hz, Q 0.707 and 44100 Hz, with cleared history and a
// positive offset; 1e-12f is not exactly 1e-12, and EXPECT_FLOAT_EQ records the nearest float.
TEST(RbjSection, ConstructedState) {
  qvsp_filter_rbj_low_pass lp;
  qvsp_filter_rbj_high_pass hp;
  for (qvsp_filter_rbj* s :
       {static_cast<qvsp_filter_rbj*>(&lp), static_cast<qvsp_filter_rbj*>(&hp)}) {
    EXPECT_EQ(s->frequency, 1000.0f);
    EXPECT_EQ(s->q, 0.707f);
    EXPECT_EQ(s->sample_rate, 44100.0f);
    EXPECT_EQ(s->x1, 0.0f);
    EXPECT_EQ(s->y2, 0.0f);
    EXPECT_EQ(s->offset, 1e-12f);
    EXPECT_FLOAT_EQ(s->offset, 9.9999999600e-13f);
  }
}

// These are the four sections inside the two cascades. Recomputing at a rate hidden by opaque
// forces run-time sin and cos, and all nine derived fields must keep their exact bits.
TEST(RbjSection, ConstructedCoefficientsEqualRunTimeRecomputation) {
  qvsp_filter_butterworth_fourth_order_low_pass lp;
  qvsp_filter_butterworth_fourth_order_high_pass hp;
  for (qvsp_filter_rbj* s :
       {static_cast<qvsp_filter_rbj*>(&lp.first), static_cast<qvsp_filter_rbj*>(&lp.second),
        static_cast<qvsp_filter_rbj*>(&hp.first), static_cast<qvsp_filter_rbj*>(&hp.second)}) {
    const float before[] = {s->a1, s->a2,     s->b0,     s->b1,   s->b2,
                            s->w0, s->cos_w0, s->sin_w0, s->alpha};
    s->set_sample_rate(dsp_test::opaque(44100.0f));
    const float after[] = {s->a1, s->a2,     s->b0,     s->b1,   s->b2,
                           s->w0, s->cos_w0, s->sin_w0, s->alpha};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bits(before[i]), bits(after[i])) << i;
  }
}

// Expected coefficients of one section; b0 and b2 are equal in every case, and b1 is twice b0,
// negated for the high-pass.
struct section_coefficients {
  bool high_pass;
  float hz, q, rate;
  float a1, a2, b0, b1, b2;
};

// The sections the plug-in runs (80 Hz low-pass and 8000 Hz high-pass, Q 0.54
// and 1.31), printed once from the verified implementation (glibc's cosf,
// sinf, sinhf). The low-pass b0 and b1 lie 1.8e-4 from a double-precision
// evaluation at 80 Hz: 1 - cos w0 cancels in single precision, and that is
// part of the filter's exact output.
TEST(RbjSection, CoefficientsAreExact) {
  // The first four cases run at 44100 Hz; the last two check that the rate enters the coefficients
  // at 48000 and 96000 Hz.
  const section_coefficients cases[] = {
      // high_pass, Hz, Q, rate: a1, a2, b0, b1, b2
      {false, 80.0f, 0.54f, 44100.0f, -0x1.f9d50ep+0f, 0x1.f3bafp-1f, 0x1.0d3c2p-15f,
       0x1.0d3c2p-14f, 0x1.0d3c2p-15f},
      {false, 80.0f, 1.31f, 44100.0f, -0x1.fdb1f6p+0f, 0x1.fb74e2p-1f, 0x1.0f4a7ap-15f,
       0x1.0f4a7ap-14f, 0x1.0f4a7ap-15f},
      {true, 8000.0f, 0.54f, 44100.0f, -0x1.b3092cp-2f, 0x1.1541e2p-6f, 0x1.711752p-2f,
       -0x1.711752p-1f, 0x1.711752p-2f},
      {true, 8000.0f, 1.31f, 44100.0f, -0x1.3ba834p-1f, 0x1.e727p-2f, 0x1.0bceecp-1f,
       -0x1.0bceecp+0f, 0x1.0bceecp-1f},
      {false, 80.0f, 0.54f, 48000.0f, -0x1.fa549p+0f, 0x1.f4b756p-1f, 0x1.c6ee5cp-16f,
       0x1.c6ee5cp-15f, 0x1.c6ee5cp-16f},
      {true, 8000.0f, 1.31f, 96000.0f, -0x1.72e48ep+0f, 0x1.588a4cp-1f, 0x1.8f94dap-1f,
       -0x1.8f94dap+0f, 0x1.8f94dap-1f},
  };
  // Each case builds both kinds and uses only the one chosen by high_pass.
  for (const auto& c : cases) {
    qvsp_filter_rbj_low_pass lp;
    qvsp_filter_rbj_high_pass hp;
    qvsp_filter_rbj& s = c.high_pass ? static_cast<qvsp_filter_rbj&>(hp) : lp;
    s.set_q(c.q);
    s.set_frequency(c.hz);
    // set_sample_rate comes last. It recomputes even if the rate is unchanged, so the checked
    // coefficients reflect all three values at once.
    s.set_sample_rate(c.rate);
    const char* kind = c.high_pass ? "HP " : "LP ";
    EXPECT_EQ(s.a1, c.a1) << kind << c.hz << " Hz Q " << c.q << " at " << c.rate;
    EXPECT_EQ(s.a2, c.a2) << kind << c.hz << " Hz Q " << c.q << " at " << c.rate;
    EXPECT_EQ(s.b0, c.b0) << kind << c.hz << " Hz Q " << c.q << " at " << c.rate;
    EXPECT_EQ(s.b1, c.b1) << kind << c.hz << " Hz Q " << c.q << " at " << c.rate;
    EXPECT_EQ(s.b2, c.b2) << kind << c.hz << " Hz Q " << c.q << " at " << c.rate;
  }
}

// Expected outputs of one section for the twelve-sample fixed input, with and without the offset.
struct section_output {
  bool high_pass;
  float hz;
  float with_offset[12];  // process_sample
  float plain[12];        // process_sample_plain
};

// Q 1.31 sections at 44100 Hz fed dsp_test::k_fixed_input from a cleared
// history. In the three silent samples only the offset on y2 moves
// process_sample, while process_sample_plain stays exactly 0; the offset also
// shows one unit in the last place later in the low-pass (sample 3). Any
// other order of the five products and sums changes at least one output.
TEST(RbjSection, FixedInputGivesExactOutput) {
  const section_output cases[] = {
      {false,
       80.0f,
       {0x0p+0f, -0x1.16fa2ap-40f, -0x1.14772ap-40f, 0x1.0f4a78p-15f, 0x1.d989bp-14f,
        0x1.a52418p-13f, 0x1.475844p-12f, 0x1.d47958p-12f, 0x1.200988p-11f, 0x1.42abecp-11f,
        0x1.6190d2p-11f, 0x1.947c9cp-11f},
       {0x0p+0f, 0x0p+0f, 0x0p+0f, 0x1.0f4a7ap-15f, 0x1.d989b2p-14f, 0x1.a52418p-13f,
        0x1.475844p-12f, 0x1.d47958p-12f, 0x1.200988p-11f, 0x1.42abecp-11f, 0x1.6190d2p-11f,
        0x1.947c9cp-11f}},
      {true,
       8000.0f,
       {0x0p+0f, -0x1.0bd098p-41f, 0x1.9acf1cp-43f, 0x1.0bceecp-1f, -0x1.f86988p-1f, 0x1.485e28p-2f,
        0x1.123c92p-1f, -0x1.ff9adcp-1f, 0x1.72f01ap-1f, -0x1.1fc324p-2f, 0x1.af20d4p-1f,
        -0x1.347e12p-1f},
       {0x0p+0f, 0x0p+0f, 0x0p+0f, 0x1.0bceecp-1f, -0x1.f86988p-1f, 0x1.485e28p-2f, 0x1.123c92p-1f,
        -0x1.ff9adcp-1f, 0x1.72f01ap-1f, -0x1.1fc324p-2f, 0x1.af20d4p-1f, -0x1.347e12p-1f}},
  };
  // Only q and frequency are set, so both sections keep the constructed 44100 Hz rate.
  for (const auto& c : cases) {
    qvsp_filter_rbj_low_pass lp, lp_plain;
    qvsp_filter_rbj_high_pass hp, hp_plain;
    qvsp_filter_rbj& s = c.high_pass ? static_cast<qvsp_filter_rbj&>(hp) : lp;
    qvsp_filter_rbj& plain = c.high_pass ? static_cast<qvsp_filter_rbj&>(hp_plain) : lp_plain;
    for (qvsp_filter_rbj* section : {&s, &plain}) {
      section->set_q(1.31f);
      section->set_frequency(c.hz);
    }
    for (int n = 0; n < 12; ++n) {
      const float x = dsp_test::k_fixed_input[n];
      EXPECT_EQ(bits(s.process_sample(x)), bits(c.with_offset[n])) << c.hz << " Hz, sample " << n;
      EXPECT_EQ(bits(plain.process_sample_plain(x)), bits(c.plain[n]))
          << c.hz << " Hz plain, sample " << n;
    }
    // One sample turns the offset negative (see ResetKeepsOffsetSign), so twelve samples, an even
    // count, bring it back to +1e-12.
    EXPECT_EQ(s.offset, 1e-12f);      // flipped twelve times
    EXPECT_EQ(plain.offset, 1e-12f);  // never flipped
  }
}

// After one sample the offset is negative; reset clears the four history values but keeps the
// offset's current sign.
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

// While bypassed, each noise sample comes back unchanged. Turning bypass off leaves the history
// cleared and the coefficients equal to those of a fresh high-pass at its constructed 1000 Hz and
// Q 0.707.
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

// The mapping is linear, q = 1 + 10 * control: 0.25 gives 3.5, 0.5 gives 6.0 and 1.0 gives 11.0,
// each exact in single precision.
TEST(RbjSection, SetQFromControlMapsOntoOneToEleven) {
  const struct {
    float control, q;
  } cases[] = {{0.0f, 1.0f}, {0.25f, 3.5f}, {0.5f, 6.0f}, {1.0f, 11.0f}};
  for (const auto& c : cases) {
    qvsp_filter_rbj_low_pass s;
    s.set_q_from_control(c.control);
    EXPECT_EQ(s.q, c.q) << "control " << c.control;
  }
}

struct attenuation_case {
  bool high_pass;
  double hz, db;
};

// gain_db lets each sine settle for two seconds, then measures one second. Both cascades lose the
// same 4.42 dB at their own corner frequency.
TEST(Butterworth, AttenuationAt44100) {
  // Expected: LP 80 Hz about 4.4 / 24.9 / 0.8 dB at 80 / 160 / 40 Hz; HP 8000 Hz
  // about 4.4 / 27.9 / 0.4 dB at 8000 / 4000 / 16000 Hz. Measured values:
  const attenuation_case cases[] = {
      {false, 80.0, -4.42},  {false, 160.0, -24.92}, {false, 40.0, -0.84},
      {true, 8000.0, -4.42}, {true, 4000.0, -27.93}, {true, 16000.0, -0.37},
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

// A cleared cascade gives exactly 0 on its first silent sample. From then on the sign-flipping
// offset keeps every output nonzero, and past 100000 samples it holds the output between 2e-13 and
// 3e-13 in magnitude, with the sign alternating on each sample.
template <class Cascade>
void expect_silence_behaviour(float corner) {
  Cascade f;
  f.set_frequency(corner);
  EXPECT_EQ(f.process_sample(0.0f), 0.0f);
  float prev = 0.0f;
  // The loop starts at 1 because sample 0 is checked for exact zero above.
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

// The plug-in's two cascades at 44100 Hz fed dsp_test::k_fixed_input. The
// exact output pins the section Qs (0.54 and 1.31, not the textbook 0.5412
// and 1.3066) and their order in the signal path (Q 1.31 section first):
// either change moves nearly every sample.
TEST(Butterworth, FixedInputGivesExactOutput) {
  const float low_pass_80[12] = {0x0p+0f,         -0x1.12bd1p-40f, -0x1.0c27b2p-40f,
                                 0x1.1ccadcp-30f, 0x1.0a3d62p-27f, 0x1.f2b54ap-26f,
                                 0x1.47d532p-24f, 0x1.5eb46cp-23f, 0x1.46f8c2p-22f,
                                 0x1.12b184p-21f, 0x1.a97f58p-21f, 0x1.35e2b6p-20f};
  const float high_pass_8000[12] = {0x0p+0f,         -0x1.a83b3p-43f, 0x1.851966p-42f,
                                    0x1.821da8p-3f,  -0x1.4ddbf4p-1f, 0x1.77dbcep-1f,
                                    -0x1.1ff042p-4f, -0x1.589166p-1f, 0x1.c79386p-1f,
                                    -0x1.3049bcp-1f, 0x1.ffaba6p-2f,  -0x1.6801f8p-1f};
  // Only the corner frequency is set, so the cascades run at their constructed rate and the
  // section Qs of 0.54 and 1.31.
  qvsp_filter_butterworth_fourth_order_low_pass lp;
  qvsp_filter_butterworth_fourth_order_high_pass hp;
  lp.set_frequency(80.0f);
  hp.set_frequency(8000.0f);
  for (int n = 0; n < 12; ++n) {
    const float x = dsp_test::k_fixed_input[n];
    EXPECT_EQ(bits(lp.process_sample(x)), bits(low_pass_80[n])) << "low-pass, sample " << n;
    EXPECT_EQ(bits(hp.process_sample(x)), bits(high_pass_8000[n])) << "high-pass, sample " << n;
  }
}

// The cascade only recomputes when a value changes. Its reset and set_q touch neither section,
// while set_sample_rate clears both sections' history. The rate is unchanged here, so a1 stays the
// same.
TEST(Butterworth, SameFrequencyChangesNothingNewRateClearsBoth) {
  qvsp_filter_butterworth_fourth_order_high_pass f;
  f.set_frequency(8000.0f);
  dsp_test::noise src;
  for (int i = 0; i < 100; ++i) f.process_sample(src.next());
  // These values are captured after 100 noise samples, so the history is nonzero and any clearing
  // would show.
  const float a1 = f.first.a1, x1 = f.first.x1, y1 = f.second.y1;
  f.set_frequency(8000.0f);
  EXPECT_EQ(f.first.a1, a1);
  EXPECT_EQ(f.first.x1, x1);
  EXPECT_EQ(f.second.y1, y1);

  f.reset();  // the cascade's reset leaves the sections' history
  EXPECT_EQ(f.first.x1, x1);

  // The sections keep their fixed Qs, 0.54 and 1.31.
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
