// SPDX-License-Identifier: ISC
// Filter base class: a block with a frequency and a q whose
// coefficients are recomputed whenever either of them or the rate changes.
#pragma once

#include "dsp/qvsp_block.h"

class qvsp_filter : public qvsp_block {
 public:
  // Stores the rate (as the block), then reset(), then update_coefficients(),
  // always, even when the rate is unchanged.
  void set_sample_rate(float rate) override {
    qvsp_block::set_sample_rate(rate);
    reset();
    update_coefficients();
  }

  // Change rule for frequency and q: exact single-precision compare; equal -> nothing
  // happens; different or unordered (NaN) -> store, then update_coefficients().
  virtual void set_frequency(float hz) {
    if (!(hz == frequency)) {
      frequency = hz;
      update_coefficients();
    }
  }
  virtual void set_q(float new_q) {
    if (!(new_q == q)) {
      q = new_q;
      update_coefficients();
    }
  }
  // Base: passes the control value to set_q unchanged.
  virtual void set_q_from_control(float control) { set_q(control); }
  virtual void update_coefficients() {}

  // The designs scale frequency / rate by 2π in double before rounding the
  // angle to single precision.
  static constexpr double two_pi = 6.283185307179586;

  // The base class gives these no value; subclasses set both before their first
  // recomputation. Zero here only so that no one ever reads an indeterminate
  // value (the fourth-order cascades never set their own pair).
  float frequency = 0.0f;
  float q = 0.0f;
};
