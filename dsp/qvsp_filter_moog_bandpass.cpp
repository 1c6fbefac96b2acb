// SPDX-License-Identifier: ISC
#include "dsp/qvsp_filter_moog_bandpass.h"

#include <cmath>

// Guard above Nyquist: when the centre
// frequency is not below half the sample rate (this includes a NaN frequency
// or rate), sin w is <= 0 and the cookbook formulas give poles on or outside
// the unit circle. There the band falls silent instead: b0 = b2 = a1 = a2 = 0,
// alpha = 0, a0 = 1, so process_sample returns exactly 0 (of either sign) for
// any finite input. A band above Nyquist has no audible content to pass, so
// silence is also the faithful answer. The test lives only in the coefficient
// computation; for every frequency below half the rate the results are
// bit-identical to the formulas. (q <= -0.01 stays outside the formulas'
// domain and is not guarded; the plug-in keeps q within 0..0.95.)

qvsp_filter_moog_bandpass::qvsp_filter_moog_bandpass() {
  frequency = 1000.0f;
  q = 0.2f;
  qvsp_filter_moog_bandpass::update_coefficients();
}

void qvsp_filter_moog_bandpass::silence() {
  alpha = 0.0f;
  a0 = 1.0f;
  b0 = 0.0f;
  b2 = -b0;
  a1 = 0.0f;
  a2 = 0.0f;
}

void qvsp_filter_moog_bandpass::compute_from_sin(float s) {
  alpha = s / ((q + 0.01f) / 0.01f);
  a0 = alpha + 1.0f;
  b0 = alpha / a0;
  b2 = -b0;
  a1 = (cos_w * -2.0f) / a0;
  a2 = (1.0f - alpha) / a0;
}

void qvsp_filter_moog_bandpass::update_coefficients() {
  omega = static_cast<float>(static_cast<double>(frequency) * two_pi /
                             static_cast<double>(sample_rate));
  cos_w = std::cos(omega);
  sin_w = std::sin(omega);
  if (!(frequency < sample_rate * 0.5f)) {
    silence();
    return;
  }
  compute_from_sin(sin_w);
}

void qvsp_filter_moog_bandpass::set_q(float new_q) {
  if (new_q == q) return;
  q = new_q;
  if (!(frequency < sample_rate * 0.5f)) {
    silence();
    return;
  }
  compute_from_sin(std::sin(omega));  // not stored; cos w from the cache
}

void qvsp_filter_moog_bandpass::set_q_from_control(float control) {
  set_q((control * 0.9f) * control + 0.05f);
}
