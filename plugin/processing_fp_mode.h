// SPDX-License-Identifier: ISC
// The floating-point mode the effect processes audio in, set for the length
// of one processing call and then given back to the caller.
#pragma once

#include <pmmintrin.h>
#include <xmmintrin.h>

// While a band rings out after the input falls silent, its output and the
// products of its recursion keep passing through subnormal numbers, and a
// processor that does not flush them spends many times a normal operation
// on each. Hosts often leave flush-to-zero and denormals-are-zero off, so the
// effect sets the mode itself: subnormal results become zero and subnormal
// operands read as zero, with round-to-nearest and every exception masked.
// The output comes out bit for bit as in the default mode: only the bands'
// inner state differs, once it has decayed below about 1e-35, and the
// low-pass and high-pass cascades' alternating offset (about 1e-13 before
// the gains) keeps the sum too large for such a difference to reach its last
// bit. Reading and writing MXCSR is an ordinary instruction, fit for the
// audio thread.
class ProcessingFpMode {
 public:
  // Round to nearest, all six exceptions masked, flush-to-zero and
  // denormals-are-zero on.
  static constexpr unsigned kMxcsr =
      _MM_MASK_MASK | _MM_ROUND_NEAREST | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON;

  explicit ProcessingFpMode(bool flushSubnormals) : callerMxcsr(_mm_getcsr()) {
    if (flushSubnormals) _mm_setcsr(kMxcsr);
  }
  // The caller's mode and status flags, exactly as they were.
  ~ProcessingFpMode() { _mm_setcsr(callerMxcsr); }

  ProcessingFpMode(const ProcessingFpMode&) = delete;
  ProcessingFpMode& operator=(const ProcessingFpMode&) = delete;

 private:
  const unsigned callerMxcsr;
};

static_assert(ProcessingFpMode::kMxcsr == 0x9FC0u);
