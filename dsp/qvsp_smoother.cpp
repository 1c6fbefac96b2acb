// SPDX-License-Identifier: ISC
#include "dsp/qvsp_smoother.h"

#include <cmath>

#include "dsp/qvsp_global.h"

float qvsp_smoother_coefficient(float rate, float time) {
  // The product is formed in float before widening. For example, 44100 * 0.001 = 44.1 gives
  // exp(-1/44.1) ≈ 0.9776.
  const float product = rate * time;  // single precision
  // A zero product gives exp(-inf) = 0, so step reaches the target in one sample.
  return static_cast<float>(std::exp(-1.0 / static_cast<double>(product)));
}

void qvsp_smoother::init() {
  attack_time = 0.001f;
  release_time = 0.001f;
  value = 0.0f;
  // The store is relaxed, as the UI thread's writes are, and it must precede any step.
  target.store(0.0f, std::memory_order_relaxed);
  recompute();
}

void qvsp_smoother::set(int code, float v) {
  switch (code) {
    case QVSP_SMOOTHER_ATTACK_TIME:
      attack_time = v;
      // The global rate is read afresh here, so after a rate change only this coefficient uses the
      // new rate until recompute runs.
      attack_coef = qvsp_smoother_coefficient(qvsp_global_sample_rate(), attack_time);
      break;
    case QVSP_SMOOTHER_RELEASE_TIME:
      release_time = v;
      release_coef = qvsp_smoother_coefficient(qvsp_global_sample_rate(), release_time);
      break;
    case QVSP_SMOOTHER_TARGET:
      target.store(v, std::memory_order_relaxed);
      break;
    default:
      break;
  }
}

void qvsp_smoother::recompute() { recompute(qvsp_global_sample_rate()); }

void qvsp_smoother::recompute(float rate) {
  attack_coef = qvsp_smoother_coefficient(rate, attack_time);
  release_coef = qvsp_smoother_coefficient(rate, release_time);
}
