// SPDX-License-Identifier: ISC
#include "dsp/qvsp_filter_butterworth.h"

// ---- low-pass ---------------------------------------------------------------

qvsp_filter_butterworth_fourth_order_low_pass::qvsp_filter_butterworth_fourth_order_low_pass() {
  // These q values are set only here; later rate and frequency changes keep them. Each set_q
  // recomputes its section at the defaults of 1000 Hz and 44100 Hz.
  first.set_q(0.54f);
  second.set_q(1.31f);
}

void qvsp_filter_butterworth_fourth_order_low_pass::set_sample_rate(float rate) {
  // Only the sections take the rate, and each clears its history; the cascade's own sample_rate
  // stays at its default.
  first.set_sample_rate(rate);
  second.set_sample_rate(rate);
}

void qvsp_filter_butterworth_fourth_order_low_pass::set_frequency(float hz) {
  // Both sections share one corner frequency, and their two q values give the fourth-order shape.
  first.set_frequency(hz);
  second.set_frequency(hz);
}

// ---- high-pass --------------------------------------------------------------

qvsp_filter_butterworth_fourth_order_high_pass::qvsp_filter_butterworth_fourth_order_high_pass() {
  // Same pair of q values as the low-pass.
  first.set_q(0.54f);
  second.set_q(1.31f);
}

void qvsp_filter_butterworth_fourth_order_high_pass::set_sample_rate(float rate) {
  // As the low-pass, the rate goes to the sections only.
  first.set_sample_rate(rate);
  second.set_sample_rate(rate);
}

void qvsp_filter_butterworth_fourth_order_high_pass::set_frequency(float hz) {
  first.set_frequency(hz);
  second.set_frequency(hz);
}
