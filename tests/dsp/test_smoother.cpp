// SPDX-License-Identifier: ISC
// parameter smoother.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/qvsp_global.h"
#include "dsp/qvsp_smoother.h"
#include "dsp_test_util.h"

namespace {

using dsp_test::bits;

// Each test starts and ends with the global sample rate at 44100 Hz, so tests that change it
// (CoefficientPerRate, RecomputeLeavesValueAndTarget) leave nothing behind for the next one.
struct Smoother : ::testing::Test {
  void SetUp() override { qvsp_set_global(-100, 44100.0f); }
  void TearDown() override { qvsp_set_global(-100, 44100.0f); }
};

TEST_F(Smoother, InitState) {
  qvsp_smoother s;
  s.value = 5.0f;
  s.target = 5.0f;
  // init resets value and target to 0, even though both were 5, and sets both times to 1 ms.
  s.init();
  EXPECT_EQ(s.attack_time, 0.001f);
  EXPECT_EQ(s.release_time, 0.001f);
  EXPECT_EQ(s.value, 0.0f);
  EXPECT_EQ(s.target.load(), 0.0f);
  // The expected coefficients equal exp(-1 / (time × rate)): with 0.001 s at 44100 Hz,
  // exp(-1/44.1) = 0.97757941; at 48000 Hz, exp(-1/48) = 0.97938216.
  EXPECT_EQ(s.attack_coef, 0.97757941f);
  EXPECT_EQ(s.release_coef, 0.97757941f);
}

TEST_F(Smoother, CoefficientPerRate) {
  const struct {
    float rate, coef;
  } cases[] = {{44100.0f, 0.97757941f}, {48000.0f, 0.97938216f}, {96000.0f, 0.98963737f}};
  for (const auto& c : cases) {
    qvsp_set_global(-100, c.rate);
    qvsp_smoother s;
    s.init();
    EXPECT_EQ(s.attack_coef, c.coef) << c.rate;
    EXPECT_EQ(s.release_coef, c.coef) << c.rate;
  }
}

TEST_F(Smoother, FirstStepsTowardOne) {
  qvsp_smoother s;
  s.init();
  s.set(540, 1.0f);
  // Each step moves the value by (target - value) × (1 - coef): the first gives 0 + 1 × 0.0224206
  // = 0.0224206, and the second gives 0.0224206 + 0.9775794 × 0.0224206 = 0.0443385.
  EXPECT_EQ(s.step(), 0x1.6f56cp-6f);  // 0.022420585 = 1 - 0.97757941
  EXPECT_EQ(s.step(), 0x1.6b388p-5f);  // 0.044338465
}

TEST_F(Smoother, StepAtTargetReturnsTarget) {
  for (float t : {0.0f, 0.6f, -2.5f, 1.0f}) {
    qvsp_smoother s;
    s.init();
    s.set(540, t);
    s.value = t;
    // A value already at the target stays there bit for bit, for zero, negative and positive
    // targets alike.
    EXPECT_EQ(bits(s.step()), bits(t == 0.0f ? 0.0f : t));
  }
}

TEST_F(Smoother, GlideStopsShortOfTarget) {
  qvsp_smoother s;
  s.init();
  s.set(540, 0.6f);
  float v = 0.0f;
  // After 570 steps the value is 22 units in the last place below 0.6, and further steps no longer
  // move it.
  for (int i = 0; i < 570; ++i) v = s.step();
  EXPECT_EQ(v, 0.5999987f);
  EXPECT_EQ(bits(0.6f) - bits(v), 22u);  // 22 units in the last place short
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(s.step(), v);
}

TEST_F(Smoother, DecaysToPositiveZeroNeverSubnormal) {
  for (float start : {1.0f, -1.0f, 1e-30f, -1e-37f}) {
    qvsp_smoother s;
    s.init();
    s.value = start;
    float v = start;
    int steps = 0;
    // The cap of 100000 steps ends the loop if the value never reaches zero. Every step on the way
    // must give either exactly 0 or a normal float, never a subnormal.
    while (v != 0.0f && steps < 100000) {
      v = s.step();
      ++steps;
      ASSERT_TRUE(v == 0.0f || std::fabs(v) >= std::numeric_limits<float>::min())
          << "subnormal " << v;
    }
    EXPECT_EQ(bits(v), 0u) << "start " << start;  // exactly +0
    EXPECT_EQ(bits(s.step()), 0u);
  }
}

// Code 530 sets the attack time and recomputes only its coefficient, and 531 does the same for
// release. Code 540 sets the target without moving the value.
TEST_F(Smoother, CodesOfSet) {
  qvsp_smoother s;
  s.init();
  s.set(530, 0.01f);
  EXPECT_EQ(s.attack_time, 0.01f);
  EXPECT_EQ(s.attack_coef, 0x1.fed72p-1f);  // 0.997735023 at 44100 Hz
  EXPECT_EQ(s.release_coef, 0.97757941f);
  s.set(531, 0.1f);
  EXPECT_EQ(s.release_time, 0.1f);
  EXPECT_EQ(s.release_coef, 0x1.ffe248p-1f);  // 0.999773264
  s.set(540, 0.75f);
  EXPECT_EQ(s.target.load(), 0.75f);
  EXPECT_EQ(s.value, 0.0f);
}

TEST_F(Smoother, UnknownCodesIgnored) {
  // These codes sit next to the known ones, and -100 is the global code. None of them may touch
  // any field, and the global rate must stay 44100 Hz.
  for (int code : {-100, 0, 529, 532, 539, 541, 1000}) {
    qvsp_smoother s;
    s.init();
    s.set(540, 0.3f);
    s.value = 0.1f;
    s.set(code, 0.9f);
    EXPECT_EQ(s.attack_time, 0.001f) << code;
    EXPECT_EQ(s.release_time, 0.001f) << code;
    EXPECT_EQ(s.attack_coef, 0.97757941f) << code;
    EXPECT_EQ(s.release_coef, 0.97757941f) << code;
    EXPECT_EQ(s.value, 0.1f) << code;
    EXPECT_EQ(s.target.load(), 0.3f) << code;
  }
  EXPECT_EQ(qvsp_global_sample_rate(), 44100.0f);
}

TEST_F(Smoother, RecomputeLeavesValueAndTarget) {
  qvsp_smoother s;
  s.init();
  s.set(540, 0.8f);
  s.step();
  const float value = s.value;
  // A change of the global rate does not reach an initialised smoother until it calls recompute.
  qvsp_set_global(-100, 96000.0f);
  EXPECT_EQ(s.attack_coef, 0.97757941f);  // not until recompute
  s.recompute();
  EXPECT_EQ(s.attack_coef, 0.98963737f);
  EXPECT_EQ(s.release_coef, 0.98963737f);
  EXPECT_EQ(s.value, value);
  EXPECT_EQ(s.target.load(), 0.8f);
  // Only the speed changed: from 0.0179364681 toward 0.8 with the 96000 Hz
  // coefficient.
  EXPECT_EQ(value, 0x1.25dfp-6f);
  // One step from 0 toward 0.8 at 44100 Hz gives 0.8 × 0.0224206 = 0.0179365. The next step at
  // 96000 Hz adds (0.8 - 0.0179365) × 0.0103626 = 0.0081042, giving 0.0260407.
  EXPECT_EQ(s.step(), 0x1.aaa68p-6f);  // 0.0260406733
}

}  // namespace
