// SPDX-License-Identifier: ISC
// The effect's filter bank run in SIMD lanes (SSE2, AVX2 or AVX-512, chosen
// at run time): independent filters side by side, each lane doing exactly the
// scalar filter's arithmetic in the scalar order, so the output is
// bit-identical to calling process_sample on every filter. The filter objects
// stay the owners of all state: one call copies their coefficients and
// history into lanes, runs, and writes back what changed, so the scalar and
// the lane path can take turns at any call.
#pragma once

#include "dsp/qvsp_filter_butterworth.h"
#include "dsp/qvsp_filter_moog_bandpass.h"
#include "dsp/qvsp_smoother.h"
#include "params/varnel_indexes.h"

// What processing reads and writes of the effect.
struct FilterChain {
  qvsp_filter_moog_bandpass* bands[2];  // per channel, twelve, band 0 first
  qvsp_filter_butterworth_fourth_order_low_pass* lowPass[2];
  qvsp_filter_butterworth_fourth_order_high_pass* highPass[2];
  qvsp_smoother* smoothers;  // seventeen, indexed by parameter
};

class SimdFilterBank {
 public:
  static constexpr int kNumBands = varnel::kBandCount;
  static constexpr int kNumSmoothers = varnel::kParameterCount;
  // Smoothers step, and the bands take their q, once per this many samples.
  static constexpr int kMaxSubBlock = 16;

  enum class Path { kMono, kMonoToBoth, kStereo };
  // Builds of the lane code, all with the same output: SSE2 (128-bit lanes),
  // which every x86-64 processor runs; AVX2 (256-bit lanes); AVX-512 (512-
  // and 256-bit lanes with 32 registers).
  enum class Kernel { kSse2, kAvx2, kAvx512 };

  static bool runs(Kernel kernel);  // whether this processor can
  static Kernel bestKernel();

  // Whether the buffers suit the lane code: it reads a sub-block's input
  // before writing its output, so inputs and outputs may share memory only
  // as whole buffers (in place), never with output 0 as input 1 in stereo
  // (there the right input of a frame is that frame's left output), and the
  // two outputs may only be one buffer or apart.
  static bool handles(Path path, float** inputs, float** outputs, int frames);

  // The effect's processReplacing for one path and frames > 0, with buffers
  // it handles(): sub-blocks of at most 16 samples, smoothers stepped and q
  // set once per sub-block. A kernel the processor cannot run falls back to
  // SSE2.
  static void process(Kernel kernel, const FilterChain& chain, Path path, float** inputs,
                      float** outputs, int frames);
};
