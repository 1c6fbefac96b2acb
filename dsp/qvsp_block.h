// SPDX-License-Identifier: ISC
// Processing block base class.
#pragma once

class qvsp_block {
 public:
  qvsp_block() = default;

  // Virtual operations, in their declared order (the order is part of the
  // classes' binary layout, which subclasses extend).
  virtual ~qvsp_block() = default;
  virtual void reset() {}
  // Stores the rate, sample period = 1 / rate, samples per ms = rate * 0.001.
  virtual void set_sample_rate(float rate);
  // Reserved slot: empty; nothing in the library gives it a body or calls it.
  virtual void reserved() {}
  virtual float process_sample(float in) { return in; }
  // output[i] = process_sample(input[i]) for i in 0..count-1, in order, each
  // through the virtual operation; count <= 0 writes nothing.
  virtual void process_buffer(float* out, const float* in, int count);
  virtual void set_bypass(bool /*on*/) {}

  float sample_rate = 44100.0f;
  float sample_period = 1.0f / 44100.0f;     // 2.2675737e-05
  float samples_per_ms = 44100.0f * 0.001f;  // 44.1
};
