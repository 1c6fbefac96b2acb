// SPDX-License-Identifier: ISC
#include "dsp/qvsp_block.h"

void qvsp_block::set_sample_rate(float rate) {
  sample_rate = rate;
  // Single-precision division: at 48000 Hz the period is 1/48000 s and samples per ms is 48.
  sample_period = 1.0f / rate;
  samples_per_ms = rate * 0.001f;
}

void qvsp_block::process_buffer(float* out, const float* in, int count) {
  for (int i = 0; i < count; ++i) out[i] = process_sample(in[i]);
}
