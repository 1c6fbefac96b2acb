// SPDX-License-Identifier: ISC
// Shared helpers of the DSP tests.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace dsp_test {

constexpr double k_two_pi = 6.283185307179586;

inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Hides a value from the optimizer. Reference computations in the tests use
// it so that the compiler cannot fold sin/cos/sinh of constants at compile
// time (correctly rounded) where the library calls the run-time libm.
inline float opaque(float v) {
  volatile float t = v;
  return t;
}

// A short input for the exact-output tests: three silent samples (where a
// section's anti-denormal offset alone drives the output), then values with
// many mantissa bits in the products, so that evaluating a difference
// equation in any other order changes at least one output bit.
inline constexpr float k_fixed_input[12] = {0.0f,  0.0f,  0.0f, 1.0f,  -0.5f, 0.25f,
                                            0.75f, -1.0f, 0.3f, -0.7f, 0.9f,  0.1f};

// Gain in dB of `filter` for a sine of `hz` at rate `fs`: the sine runs for
// `settle_s` seconds, then RMS of output and input is taken over one whole
// second (an integer number of periods for every integer frequency).
template <class Filter>
double gain_db(Filter& filter, double hz, double fs, double settle_s = 2.0) {
  const long settle = std::lround(fs * settle_s);
  const long window = std::lround(fs);
  double out_sq = 0.0, in_sq = 0.0;
  for (long n = 0; n < settle + window; ++n) {
    const float x = static_cast<float>(std::sin(k_two_pi * hz * static_cast<double>(n) / fs));
    const float y = filter.process_sample(x);
    if (n >= settle) {
      out_sq += static_cast<double>(y) * y;
      in_sq += static_cast<double>(x) * x;
    }
  }
  return 10.0 * std::log10(out_sq / in_sq);
}

// Deterministic white noise in -1..1 (no <random> distribution differences).
struct noise {
  std::uint32_t state = 0x12345678u;
  float next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(state)) * (1.0f / 2147483648.0f);
  }
};

}  // namespace dsp_test
