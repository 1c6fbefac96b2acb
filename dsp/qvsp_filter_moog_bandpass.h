// Band-pass filter of the twelve bands: the Audio EQ Cookbook
// band-pass with constant 0 dB peak gain, Q = (100 q + 1) / 2.
#pragma once

#include <bit>
#include <cstdint>

#include "dsp/qvsp_filter.h"

class qvsp_filter_moog_bandpass : public qvsp_filter {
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
    y2 = (std::bit_cast<std::uint32_t>(y1) & 0x7F800000u) == 0u ? 0.0f : y1;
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

  // Hot data first, contiguous: coefficients (b2 == -b0 always), then history.
  float b0 = 0.0f;
  float b2 = 0.0f;
  float a1 = 0.0f;
  float a2 = 0.0f;
  float x1 = 0.0f;
  float x2 = 0.0f;
  float y1 = 0.0f;
  float y2 = 0.0f;
  // Cached intermediates of the last full recomputation.
  float omega = 0.0f;
  float cos_w = 0.0f;
  float sin_w = 0.0f;
  float alpha = 0.0f;
  float a0 = 0.0f;

 private:
  void compute_from_sin(float s);
  void silence();
};
