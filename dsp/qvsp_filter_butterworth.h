// SPDX-License-Identifier: ISC
// Fourth-order Butterworth low-pass and high-pass: two
// cookbook sections in cascade, Q 1.31 first in the signal path, then Q 0.54.
#pragma once

#include "dsp/qvsp_filter_rbj.h"

// The cascade's own frequency, q and sample-rate fields play no part in its
// filtering; reset, set_bypass and update_coefficients keep the base's empty
// bodies (a reset of the cascade leaves the sections' history), and set_q is
// the base's (stores the cascade's own q only).
class qvsp_filter_butterworth_fourth_order_low_pass : public qvsp_filter {
 public:
  // Both sections constructed, then first.set_q(0.54), second.set_q(1.31).
  qvsp_filter_butterworth_fourth_order_low_pass();

  // First section, then second; each stores, clears its history, recomputes.
  void set_sample_rate(float rate) override;
  // x -> second (Q 1.31) -> first (Q 0.54) -> output.
  float process_sample(float x) override { return first.process_sample(second.process_sample(x)); }
  // First section, then second; each recomputes only if its frequency changed.
  void set_frequency(float hz) override;

  qvsp_filter_rbj_low_pass first;   // Q 0.54
  qvsp_filter_rbj_low_pass second;  // Q 1.31
};

class qvsp_filter_butterworth_fourth_order_high_pass : public qvsp_filter {
 public:
  // Both sections constructed, then first.set_q(0.54), second.set_q(1.31).
  qvsp_filter_butterworth_fourth_order_high_pass();

  void set_sample_rate(float rate) override;
  // x -> second (Q 1.31) -> first (Q 0.54) -> output.
  float process_sample(float x) override { return first.process_sample(second.process_sample(x)); }
  void set_frequency(float hz) override;

  qvsp_filter_rbj_high_pass first;   // Q 0.54
  qvsp_filter_rbj_high_pass second;  // Q 1.31
};
