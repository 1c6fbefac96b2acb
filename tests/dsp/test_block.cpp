// SPDX-License-Identifier: ISC
// processing block, filter base, process-wide sample rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/qvsp_block.h"
#include "dsp/qvsp_filter.h"
#include "dsp/qvsp_filter_moog_bandpass.h"
#include "dsp/qvsp_global.h"
#include "dsp_test_util.h"

namespace {

constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();

// Tests that change the process-wide rate use this fixture: TearDown sets it back to 44100 through
// code -100, so no later test inherits the 48000, 96000 or 22050 set here.
struct GlobalRate : ::testing::Test {
  void TearDown() override { qvsp_set_global(-100, 44100.0f); }
};

// The global rate is 48000 just before construction, yet the block still starts at 44100 Hz, with
// its period and samples-per-millisecond as single-precision results.
TEST_F(GlobalRate, NewBlockRunsAt44100WhateverTheGlobalRate) {
  qvsp_set_global(-100, 48000.0f);
  qvsp_block b;
  EXPECT_EQ(b.sample_rate, 44100.0f);
  EXPECT_EQ(b.sample_period, 0x1.7c6f8cp-16f);  // 2.26757365e-05
  EXPECT_EQ(b.samples_per_ms, 0x1.60cccep+5f);  // 44.1000023
}

TEST(Block, SetSampleRateStoresThreeFields) {
  // Single-precision results: 0.001 is not exact in binary, so a millisecond
  // at 48000 Hz holds 48.0000038 samples, not 48.
  const struct {
    float rate, period, samples_per_ms;
  } cases[] = {
      {8000.0f, 0x1.0624dep-13f, 8.0f},             // 1.25e-4 s
      {48000.0f, 0x1.5d867cp-16f, 0x1.800002p+5f},  // 2.0833333e-5 s, 48.0000038
      {96000.0f, 0x1.5d867cp-17f, 0x1.800002p+6f},  // 1.0416667e-5 s, 96.0000076
  };
  for (const auto& c : cases) {
    qvsp_block b;
    b.set_sample_rate(c.rate);
    EXPECT_EQ(b.sample_rate, c.rate);
    EXPECT_EQ(b.sample_period, c.period) << c.rate;
    EXPECT_EQ(b.samples_per_ms, c.samples_per_ms) << c.rate;
  }
}

TEST(Block, ProcessSampleIsIdentity) {
  qvsp_block b;
  for (float x : {0.0f, -0.0f, 1.0f, -3.5f, 1e-40f})
    EXPECT_EQ(dsp_test::bits(b.process_sample(x)), dsp_test::bits(x));
}

TEST_F(GlobalRate, SetGlobalSampleRate) {
  qvsp_set_global(-100, 96000.0f);
  EXPECT_EQ(qvsp_global_sample_rate(), 96000.0f);
}

// Only code -100 stores a rate: each neighbouring or other code here leaves 22050 in place,
// whatever value it carries.
TEST_F(GlobalRate, SetGlobalIgnoresOtherCodes) {
  qvsp_set_global(-100, 22050.0f);
  for (int code : {-101, -99, 0, 100, 530, 531, 540}) {
    qvsp_set_global(code, 12345.0f);
    EXPECT_EQ(qvsp_global_sample_rate(), 22050.0f) << "code " << code;
  }
}

// Counts recomputations to observe the change rule of set_frequency/set_q.
struct counting_filter : qvsp_filter {
  // Number of coefficient recomputations; the override only counts, so no coefficient field is
  // touched.
  int updates = 0;
  void update_coefficients() override { ++updates; }
};

// stored is written into both frequency and q, next is passed to both setters, and
// expected_updates is 0 or 1.
struct change_case {
  float stored, next;
  int expected_updates;
};

// A setter recomputes only when next != stored under float comparison: 0.0 and -0.0 compare equal,
// so no update; NaN never compares equal, so even NaN to NaN updates; 1000.0001f is a float
// distinct from 1000, so it updates.
TEST(Filter, ChangeRuleIsExactCompareAndNaNCountsAsChanged) {
  const change_case cases[] = {
      {1000.0f, 1000.0f, 0}, {1000.0f, 1000.0001f, 1}, {0.0f, -0.0f, 0},
      {1000.0f, k_nan, 1},   {k_nan, k_nan, 1},        {k_nan, 5.0f, 1},
  };
  for (const auto& c : cases) {
    counting_filter f;
    f.frequency = c.stored;
    f.q = c.stored;
    f.set_frequency(c.next);
    EXPECT_EQ(f.updates, c.expected_updates) << "frequency " << c.stored << " -> " << c.next;
    f.updates = 0;
    f.set_q(c.next);
    EXPECT_EQ(f.updates, c.expected_updates) << "q " << c.stored << " -> " << c.next;
    // When a setter recomputes, it stores the new value bit for bit, NaN included.
    if (c.expected_updates) {
      EXPECT_EQ(dsp_test::bits(f.frequency), dsp_test::bits(c.next));
      EXPECT_EQ(dsp_test::bits(f.q), dsp_test::bits(c.next));
    }
  }
}

// The base filter stores the control as q directly and recomputes once, unlike the band-pass and
// cookbook sections, whose tests show their own mappings.
TEST(Filter, SetQFromControlPassesValueUnchanged) {
  counting_filter f;
  f.set_q_from_control(0.25f);
  EXPECT_EQ(f.q, 0.25f);
  EXPECT_EQ(f.updates, 1);
}

// Inside update_coefficients, resets == updates holds only if reset ran first, so after each call
// both counts equal the call number; a rate equal to the current one still counts.
TEST(Filter, SetSampleRateAlwaysResetsAndRecomputes) {
  struct spy : qvsp_filter {
    int resets = 0, updates = 0;
    void reset() override { ++resets; }
    void update_coefficients() override {
      ++updates;
      EXPECT_EQ(resets, updates) << "reset must come before the recomputation";
    }
  } f;
  f.set_sample_rate(44100.0f);  // same as the constructed rate
  f.set_sample_rate(44100.0f);
  EXPECT_EQ(f.resets, 2);
  EXPECT_EQ(f.updates, 2);
}

// With a count of zero, out keeps its -7 fill and the history stays cleared.
TEST(Filter, ProcessBufferCountZeroWritesNothing) {
  qvsp_filter_moog_bandpass f;
  std::vector<float> in(4, 1.0f), out(4, -7.0f);
  f.process_buffer(out.data(), in.data(), 0);
  for (float v : out) EXPECT_EQ(v, -7.0f);
  EXPECT_EQ(f.x1, 0.0f);  // no sample was processed
}

// A call through the qvsp_block reference must reach the filter's override and match, bit for bit,
// a second filter fed the same input one sample at a time.
TEST(Filter, ProcessBufferMatchesProcessSampleInOrder) {
  qvsp_filter_moog_bandpass a, b;
  std::vector<float> in(64), out(64);
  for (int i = 0; i < 64; ++i) in[i] = std::sin(0.3f * static_cast<float>(i));
  qvsp_block& base = a;  // through the virtual operation
  base.process_buffer(out.data(), in.data(), 64);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(dsp_test::bits(out[i]), dsp_test::bits(b.process_sample(in[i])));
}

}  // namespace
