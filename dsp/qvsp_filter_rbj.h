// SPDX-License-Identifier: ISC
// Cookbook (RBJ) biquad sections: the section base class and
// its low-pass and high-pass sections.
#pragma once

#include <cstddef>
#include <type_traits>

#include "dsp/qvsp_filter.h"

// The section fields that filtering reads and writes, as one plain record:
// coefficients a1 a2 b0 b1 b2 (divided by a0), history x1 x2 y1 y2, the
// alternating offset, then the intermediates of the last recomputation. Code
// that runs many sections side by side (the effect's SIMD filter bank) loads
// and stores these runs of adjacent floats as blocks, so the order is fixed
// and checked below; the section class inherits the fields under the same
// names.
struct qvsp_rbj_fields {
  float a1 = 0.0f;
  float a2 = 0.0f;
  float b0 = 0.0f;
  float b1 = 0.0f;
  float b2 = 0.0f;
  float x1 = 0.0f;
  float x2 = 0.0f;
  float y1 = 0.0f;
  float y2 = 0.0f;
  float offset = 1e-12f;  // 9.9999999600e-13
  float w0 = 0.0f;
  float cos_w0 = 0.0f;
  float sin_w0 = 0.0f;
  float alpha = 0.0f;
};
static_assert(std::is_standard_layout_v<qvsp_rbj_fields>);
static_assert(sizeof(qvsp_rbj_fields) == 14 * sizeof(float));
static_assert(offsetof(qvsp_rbj_fields, x1) == 5 * sizeof(float));
static_assert(offsetof(qvsp_rbj_fields, offset) == 9 * sizeof(float));

class qvsp_filter_rbj : public qvsp_filter, public qvsp_rbj_fields {
 public:
  // frequency 1000 Hz, q 0.707, rate 44100 Hz, history 0, offset +1e-12;
  // then this class's update_coefficients() (the shared part) once.
  qvsp_filter_rbj();

  // x1 = x2 = y1 = y2 = 0; the offset keeps its value and sign.
  void reset() override { x1 = x2 = y1 = y2 = 0.0f; }

  // y = (((b1 x1 + b0 x) + b2 x2) - a1 y1) - a2 y2; y2 = y1 + offset;
  // offset flips sign every sample. No branch, no call, no allocation.
  float process_sample(float x) override {
    const float y = (((b1 * x1 + b0 * x) + b2 * x2) - a1 * y1) - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1 + offset;
    y1 = y;
    offset = -offset;
    return y;
  }

  // on: b0 = 1, b1 = b2 = a1 = a2 = 0 (pass-through); off: reset(), then
  // update_coefficients().
  void set_bypass(bool on) override;
  // q = control * 10 + 1, then set_q.
  void set_q_from_control(float control) override;
  // The part every section shares: w0, cos w0, sin w0, alpha. Sections
  // then compute their own coefficients from them.
  void update_coefficients() override;

  // As process_sample, but y2 = y1 without the offset and the offset
  // is neither added nor flipped.
  virtual float process_sample_plain(float x) {
    const float y = (((b1 * x1 + b0 * x) + b2 * x2) - a1 * y1) - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }

 protected:
  // True while the corner frequency lies below half the sample rate, the
  // domain of the cookbook formulas (false also for a NaN frequency or rate).
  bool below_nyquist() const { return frequency < sample_rate * 0.5f; }
};

class qvsp_filter_rbj_low_pass : public qvsp_filter_rbj {
 public:
  qvsp_filter_rbj_low_pass();
  // The shared part, then the low-pass coefficients. At or above half the sample rate the section
  // passes its input through: b0 = 1, b1 = b2 = a1 = a2 = 0.
  void update_coefficients() override;
};

class qvsp_filter_rbj_high_pass : public qvsp_filter_rbj {
 public:
  qvsp_filter_rbj_high_pass();
  // The shared part, then the high-pass coefficients. At or above half the sample rate the section
  // falls silent: all five coefficients 0, so the output is exactly 0.
  void update_coefficients() override;
};
