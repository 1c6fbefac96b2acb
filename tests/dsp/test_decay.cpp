// SPDX-License-Identifier: ISC
// How long a two-pole section rings: pole radius from the stored
// denominator (complex and real pairs), and samples to fall by an amount.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/qvsp_decay.h"

namespace {

TEST(Decay, PoleRadiusOfComplexAndRealPairs) {
  const struct {
    const char* what;
    float a1, a2;
    double radius;
  } cases[] = {
      {"complex pair 0.9 at 0.3 rad", static_cast<float>(-2.0 * 0.9 * std::cos(0.3)), 0.81f, 0.9},
      {"real pair 0.5 and -0.8: the larger magnitude", 0.3f, -0.4f, 0.8},
      {"real pair 0.95 and 0.2", -1.15f, 0.19f, 0.95},
      {"double pole 0.7", -1.4f, 0.49f, 0.7},
      {"silent section", 0.0f, 0.0f, 0.0},
      {"unstable pair 1.1", -1.1f, 1.21f, 1.1},
  };
  for (const auto& c : cases) EXPECT_NEAR(qvsp_pole_radius(c.a1, c.a2), c.radius, 1e-6) << c.what;
}

TEST(Decay, SamplesToFallByAnAmount) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double radius, decibels, samples;
  } cases[] = {
      {0.5, 20.0 * std::log10(2.0), 1.0},              // halves each sample
      {0.9, 60.0, std::log(1000.0) / -std::log(0.9)},  // 65.56
      {0.999, 120.0, std::log(1e6) / -std::log(0.999)},
      {0.0, 120.0, 0.0},  // a silent section has no ring
      {1.0, 120.0, inf},  // nor does an undamped one ever end
      {1.1, 120.0, inf},
      {std::nan(""), 120.0, inf},
  };
  for (const auto& c : cases) {
    const double samples = qvsp_decay_samples(c.radius, c.decibels);
    if (std::isinf(c.samples))
      EXPECT_TRUE(std::isinf(samples)) << c.radius;
    else
      EXPECT_NEAR(samples, c.samples, c.samples * 1e-12 + 1e-12) << c.radius;
  }
}

}  // namespace
