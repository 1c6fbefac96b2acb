// SPDX-License-Identifier: ISC
#include "dsp/qvsp_filter_rbj.h"

#include <cmath>

// Guard above Nyquist: at or above
// half the sample rate sin w0 <= 0 and the cookbook sections are marginally
// stable or unstable (the 8 kHz high-pass runs to inf/NaN at host rates of
// 16 kHz and below). There a low-pass section, whose pass band then covers
// everything the rate can carry, passes its input through (b0 = 1, others 0)
// and a high-pass section, whose pass band lies wholly above Nyquist, falls
// silent (all coefficients 0). The offset keeps alternating, so the state
// stays finite. The test lives only in update_coefficients; below half the
// rate every coefficient and every output is bit-identical to the formulas.
// (q <= 0 and negative frequencies stay outside the formulas' domain and are
// not guarded; the plug-in uses Q 0.54 / 1.31 and 80 / 8000 Hz.)

// ---- qvsp_filter_rbj -------------------------------------------------------

qvsp_filter_rbj::qvsp_filter_rbj() {
  frequency = 1000.0f;
  q = 0.707f;
  qvsp_filter_rbj::update_coefficients();
}

void qvsp_filter_rbj::update_coefficients() {
  w0 = static_cast<float>(static_cast<double>(frequency) * two_pi /
                          static_cast<double>(sample_rate));
  cos_w0 = std::cos(w0);
  sin_w0 = std::sin(w0);
  alpha = std::sinh(1.0f / (q * 2.0f)) * sin_w0;
}

void qvsp_filter_rbj::set_bypass(bool on) {
  if (on) {
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
  } else {
    reset();
    update_coefficients();
  }
}

void qvsp_filter_rbj::set_q_from_control(float control) { set_q(control * 10.0f + 1.0f); }

// ---- qvsp_filter_rbj_low_pass ----------------------------------------------

qvsp_filter_rbj_low_pass::qvsp_filter_rbj_low_pass() {
  qvsp_filter_rbj_low_pass::update_coefficients();
}

void qvsp_filter_rbj_low_pass::update_coefficients() {
  qvsp_filter_rbj::update_coefficients();
  if (!below_nyquist()) {  // pass-through
    b0 = 1.0f;
    b1 = b2 = a1 = a2 = 0.0f;
    return;
  }
  const float k = 1.0f / (alpha + 1.0f);
  a1 = (cos_w0 * -2.0f) * k;
  a2 = (1.0f - alpha) * k;
  b1 = (1.0f - cos_w0) * k;
  b0 = b2 = k * ((1.0f - cos_w0) * 0.5f);
}

// ---- qvsp_filter_rbj_high_pass ---------------------------------------------

qvsp_filter_rbj_high_pass::qvsp_filter_rbj_high_pass() {
  qvsp_filter_rbj_high_pass::update_coefficients();
}

void qvsp_filter_rbj_high_pass::update_coefficients() {
  qvsp_filter_rbj::update_coefficients();
  if (!below_nyquist()) {  // silent
    b0 = b1 = b2 = a1 = a2 = 0.0f;
    return;
  }
  const float k = 1.0f / (alpha + 1.0f);
  a1 = (cos_w0 * -2.0f) * k;
  a2 = (1.0f - alpha) * k;
  b1 = (-1.0f - cos_w0) * k;
  b0 = b2 = k * ((cos_w0 + 1.0f) * 0.5f);
}
