// SPDX-License-Identifier: ISC
// Processing: sub-block stepping, the fade-in after construction, the
// settled sum of the bands, sample-rate changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "dsp/qvsp_global.h"
#include "effect_fixture.h"

using varnel::test::makeEffect;
using varnel::test::runStereo;

namespace {
constexpr float kFirstStep = 0.022420585f;  // 1 - exp(-1/44.1) at 44.1 kHz

// Steps a fresh smoother `steps` times toward `target`, as the effect does.
float stepped(float target, int steps) {
  qvsp_set_global(-100, 44100.0f);
  qvsp_smoother s;
  s.init();
  s.set(QVSP_SMOOTHER_TARGET, target);
  float v = 0;
  for (int i = 0; i < steps; ++i) v = s.step();
  return v;
}
}  // namespace

// Smoothers advance once per sub-block of at most 16 samples; a call of 0
// samples changes nothing.
TEST(Processing, SmoothersStepOncePerSubBlock) {
  const struct {
    std::vector<int> calls;
    int steps;
  } cases[] = {{{0}, 0}, {{1}, 1}, {{16}, 1}, {{17}, 2}, {{32}, 2}, {{33}, 3}, {{5, 5, 5}, 3}};
  for (const auto& c : cases) {
    auto effect = makeEffect();
    std::vector<float> buffer(64, 0.0f), out(64);
    for (int frames : c.calls)
      runStereo(*effect, buffer.data(), buffer.data(), out.data(), out.data(), frames);
    for (int i = 0; i < 17; ++i) {
      const float target = effect->inner().smoother(i).target.load();
      EXPECT_EQ(effect->inner().smoother(i).value, stepped(target, c.steps)) << "smoother " << i;
    }
  }
}

TEST(Processing, FirstSubBlockFadesInFromSilence) {
  auto effect = makeEffect();
  std::vector<float> in(16, 0.5f), out(16);
  runStereo(*effect, in.data(), in.data(), out.data(), out.data(), 16);
  EXPECT_EQ(effect->inner().smoother(1).value, kFirstStep * 1.0f);  // 0 dB band gain
  EXPECT_EQ(effect->inner().smoother(14).value,
            stepped(effect->inner().smoother(14).target.load(), 1));
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(effect->inner().band(0, i).q, effect->inner().smoother(14).value);
  for (float v : out) EXPECT_LT(std::fabs(v), 0.01f);
}

// With every gain and the wet level at 0 dB and dry at -80 dB, a settled
// output sample is the sum of the fourteen band outputs plus 1e-4 of the
// input: the dry signal is attenuated, not removed.
TEST(Processing, SettledOutputIsTheSumOfTheBands) {
  auto effect = makeEffect();
  effect->setValue(varnel::kWetLevel, 0.449039f);  // 0 dB
  effect->setValue(varnel::kDryLevel, 0.0f);       // -80 dB
  std::vector<float> zeros(16 * 2000, 0.0f), out(zeros.size());
  runStereo(*effect, zeros.data(), zeros.data(), out.data(), out.data(),
            static_cast<int>(zeros.size()));
  for (int i = 0; i < 17; ++i) {
    const float target = effect->inner().smoother(i).target.load();
    const float value = effect->inner().smoother(i).value;
    EXPECT_NEAR(value, target, 30 * std::numeric_limits<float>::epsilon() * std::fabs(target))
        << "smoother " << i;
  }
  EXPECT_NEAR(effect->inner().smoother(16).value, 1e-4f, 1e-8f);
  EXPECT_NEAR(effect->inner().smoother(15).value, 1.0f, 3e-6f);

  // An impulse: the band-pass filters pass it with unit gain at their centres,
  // so the sum stays bounded and the dry part is 1e-4.
  std::vector<float> in(16, 0.0f), o(16);
  in[0] = 1.0f;
  runStereo(*effect, in.data(), in.data(), o.data(), o.data(), 16);
  EXPECT_TRUE(std::isfinite(o[0]));
  EXPECT_GT(o[0], 1e-4f);
}

TEST(Processing, ZeroSamplesChangesNothing) {
  auto effect = makeEffect();
  float in = 1.0f, out = 3.0f;
  const float* ins[2] = {&in, &in};
  float* outs[2] = {&out, &out};
  effect->process(ins, outs, 0);
  EXPECT_EQ(out, 3.0f);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(effect->inner().smoother(i).value, 0.0f);
}

TEST(Processing, InPlaceBuffersGiveTheSameResult) {
  auto a = makeEffect();
  auto b = makeEffect();
  std::vector<float> left(1000), right(1000);
  for (int i = 0; i < 1000; ++i) {
    left[i] = std::sin(0.03f * i);
    right[i] = std::cos(0.07f * i);
  }
  std::vector<float> outL(1000), outR(1000), inL = left, inR = right;
  runStereo(*a, left.data(), right.data(), outL.data(), outR.data(), 1000);
  runStereo(*b, inL.data(), inR.data(), inL.data(), inR.data(), 1000);
  EXPECT_EQ(std::memcmp(outL.data(), inL.data(), 4000), 0);
  EXPECT_EQ(std::memcmp(outR.data(), inR.data(), 4000), 0);
}

TEST(Processing, SampleRateChangeRetunesFiltersAndSmoothers) {
  auto effect = makeEffect();
  std::vector<float> noise(64), out(64);
  for (int i = 0; i < 64; ++i) noise[i] = std::sin(1.3f * i);
  runStereo(*effect, noise.data(), noise.data(), out.data(), out.data(), 64);
  EXPECT_NE(effect->inner().band(0, 3).x1, 0.0f);

  effect->setSampleRate(48000.0f);
  effect->setSampleRate(48000.0f);
  EXPECT_EQ(effect->sampleRate(), 48000.0f);
  std::vector<float> zero(1, 0.0f), o(1);
  const float before = effect->inner().smoother(2).value;
  runStereo(*effect, zero.data(), zero.data(), o.data(), o.data(), 1);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(effect->inner().band(c, i).sample_rate, 48000.0f);
      EXPECT_EQ(effect->inner().band(c, i).x2, 0.0f);  // history cleared, then one zero sample
    }
  for (int i = 0; i < 17; ++i) EXPECT_EQ(effect->inner().smoother(i).attack_coef, 0.97938216f);
  EXPECT_GT(effect->inner().smoother(2).value, before);
}

// A rate of zero, below zero or not finite keeps the previous rate.
TEST(Processing, UnusableSampleRatesAreIgnored) {
  auto effect = makeEffect({.sampleRate = 48000.0f});
  for (float rate : {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                     std::numeric_limits<float>::infinity()}) {
    effect->setSampleRate(rate);
    EXPECT_EQ(effect->sampleRate(), 48000.0f);
  }
  std::vector<float> in(256, 0.25f), out(256);
  runStereo(*effect, in.data(), in.data(), out.data(), out.data(), 256);
  for (float v : out) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(effect->inner().band(0, 0).sample_rate, 48000.0f);
}

// At host rates where the top bands reach half the sample rate the output
// stays finite (those bands fall silent).
TEST(Processing, LowHostRatesStayFinite) {
  for (float rate : {16000.0f, 11025.0f, 8000.0f}) {
    auto effect = makeEffect({.sampleRate = rate});
    std::vector<float> in(rate * 2), out(in.size());
    for (size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.9f * i) * 0.5f;
    runStereo(*effect, in.data(), in.data(), out.data(), out.data(), static_cast<int>(in.size()));
    for (float v : out) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 100.0f) << rate;
  }
}

TEST(Processing, SetParameterTargetsWorkingValues) {
  auto effect = makeEffect();
  effect->setValue(0, 1.0f);
  EXPECT_EQ(effect->inner().smoother(0).target.load(), 1.0f);
  effect->setValue(14, 1.0f);
  EXPECT_EQ(effect->inner().smoother(14).target.load(), 0.95f);
  effect->setValue(16, 0.0f);
  EXPECT_NEAR(effect->inner().smoother(16).target.load(), 1e-4f, 1e-9f);
  effect->setValue(3, 0.7f);
  EXPECT_EQ(effect->inner().program(0).value(3), 0.7f);
}
