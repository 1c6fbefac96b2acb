// SPDX-License-Identifier: ISC
// One-pole parameter smoother.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

// Setting codes of qvsp_smoother::set.
enum : int {
  QVSP_SMOOTHER_ATTACK_TIME = 530,
  QVSP_SMOOTHER_RELEASE_TIME = 531,
  QVSP_SMOOTHER_TARGET = 540,
};

// A plain record without virtual operations. init() must be called before use.
// The target is written on the UI thread (set 540) and read by step() on the
// audio thread, so it is a relaxed std::atomic<float>; everything else belongs
// to the thread that calls init/recompute/step.
struct qvsp_smoother {
  // attack time = release time = 0.001 s, value = target = 0, both
  // coefficients from the process-wide sample rate.
  void init();
  // 530: attack time (recomputes the attack coefficient); 531: release time
  // (recomputes the release coefficient); 540: target; other codes ignored.
  void set(int code, float v);
  // Both coefficients from the stored times and the current process-wide
  // rate; value and target untouched.
  void recompute();
  // The same for a rate the caller already holds: an instance that has just
  // published its rate uses it directly, since another instance's thread may
  // publish a different one before a re-read.
  void recompute(float rate);
  // value = (value - target) * attack_coef + target; a zero or subnormal
  // result is stored as +0. Returns the stored value. No transcendental call.
  float step() {
    const float t = target.load(std::memory_order_relaxed);
    float v = (value - t) * attack_coef + t;
    if ((std::bit_cast<std::uint32_t>(v) & 0x7F800000u) == 0u) v = 0.0f;  // exponent bits all 0
    value = v;
    return v;
  }

  float attack_time = 0.0f;
  float release_time = 0.0f;
  float attack_coef = 0.0f;
  float release_coef = 0.0f;
  float value = 0.0f;
  std::atomic<float> target{0.0f};
};

// exp(-1 / (rate * time)): product in float, exp in double, rounded to float.
float qvsp_smoother_coefficient(float rate, float time);
