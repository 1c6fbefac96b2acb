// SPDX-License-Identifier: ISC
// Band-pass filter of the twelve bands: the Audio EQ Cookbook
// band-pass with constant 0 dB peak gain, Q = (100 q + 1) / 2.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "dsp/qvsp_filter.h"

// The band-pass fields that filtering and set_q read and write, as one plain
// record: coefficients b0 b2 a1 a2 (b2 == -b0 always), history x1 x2 y1 y2,
// then the cached intermediates of the last full recomputation. Code that
// runs many band-passes side by side (the effect's SIMD filter bank) loads and
// stores these runs of adjacent floats as blocks, so the order is fixed and
// checked below; the filter class inherits the fields under the same names.
struct qvsp_moog_bandpass_fields {
  float b0 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float x1 = 0.0f;
  float x2 = 0.0f;
  float y1 = 0.0f;
  float y2 = 0.0f;
  float omega = 0.0f;
  float cos_w = 0.0f;
  float sin_w = 0.0f;
  float alpha = 0.0f;
  float a0 = 0.0f;
};
static_assert(std::is_standard_layout_v<qvsp_moog_bandpass_fields>);
static_assert(sizeof(qvsp_moog_bandpass_fields) == 13 * sizeof(float));
static_assert(offsetof(qvsp_moog_bandpass_fields, x1) == 4 * sizeof(float));
static_assert(offsetof(qvsp_moog_bandpass_fields, cos_w) == 9 * sizeof(float));
static_assert(offsetof(qvsp_moog_bandpass_fields, a0) == 12 * sizeof(float));

class qvsp_filter_moog_bandpass : public qvsp_filter, public qvsp_moog_bandpass_fields {
 public:
  // frequency 1000 Hz, q 0.2, rate 44100 Hz, history and caches 0; then
  // update_coefficients() once.
  qvsp_filter_moog_bandpass();

  // x1 = x2 = y1 = y2 = 0.
  void reset() override { x1 = x2 = y1 = y2 = 0.0f; }

  // y = ((b0 x + b2 x2) - a2 y2) - a1 y1; y2 takes y1 flushed to +0 when y1's
  // exponent bits are all zero; y1 takes y unflushed. No call, no allocation.
  float process_sample(float x) override {
    const float y = ((b0 * x + b2 * x2) - a2 * y2) - a1 * y1;
    x2 = x1;
    x1 = x;
    // A mask rather than a test: a band ringing out into silence lands on
    // zero and on tiny values in no order a branch predictor could learn.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(y1);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t keep = 0u - ((exponent + 0xFFu) >> 8);  // exponent 0: 0, else all ones
    y2 = std::bit_cast<float>(bits & keep);
    y1 = y;
    return y;
  }

  // The change rule; on a change, the quick recomputation (sin of the
  // stored omega, cached cos) instead of update_coefficients().
  void set_q(float new_q) override;
  // q = (control * 0.9) * control + 0.05, then set_q.
  void set_q_from_control(float control) override;
  // Full recomputation from frequency, q and sample rate. At or above half the
  // sample rate (or with a NaN frequency or rate) the band falls silent:
  // b0 = b2 = a1 = a2 = 0 (set_q keeps it so); below it, the formulas exactly.
  void update_coefficients() override;

 private:
  void compute_from_sin(float s);
  void silence();
};
