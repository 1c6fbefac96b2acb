// SPDX-License-Identifier: ISC
#include "dsp/simd_filter_bank.h"

#include <immintrin.h>

#include <cstdint>

// The baseline build, for every x86-64 processor: 128-bit lanes.
namespace sse2 {
#include "dsp/simd_filter_bank_sse2.inc"
}  // namespace sse2

// Vector types as template arguments lose their may_alias attribute, which
// the lane code never relies on: it reads and writes floats as floats.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

// The wide builds: the same filters in 256-bit lanes (AVX2), and in 512-bit
// lanes with AVX-512's 32 registers and mask operations (AVX-512). Their
// layout differs from the baseline's; their arithmetic, and so their output,
// does not.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define VARNEL_LANES_AVX512 0
#include "dsp/simd_filter_bank_wide.inc"
#undef VARNEL_LANES_AVX512
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512vl")
#endif
// GCC 12's AVX-512 headers fill the don't-care lanes of some intrinsics from
// a deliberately uninitialised variable, which its own warnings then report.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace avx512 {
#define VARNEL_LANES_AVX512 1
#include "dsp/simd_filter_bank_wide.inc"
#undef VARNEL_LANES_AVX512
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#pragma GCC diagnostic pop

bool SimdFilterBank::runs(Kernel kernel) {
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
  }();
  static const bool avx512 = [] {
    __builtin_cpu_init();
    return avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  }();
  switch (kernel) {
    case Kernel::kSse2:
      return true;
    case Kernel::kAvx2:
      return avx2;
    case Kernel::kAvx512:
      return avx512;
  }
  return false;
}

SimdFilterBank::Kernel SimdFilterBank::bestKernel() {
  if (runs(Kernel::kAvx512)) return Kernel::kAvx512;
  return runs(Kernel::kAvx2) ? Kernel::kAvx2 : Kernel::kSse2;
}

bool SimdFilterBank::handles(Path path, float** inputs, float** outputs, int frames) {
  const auto at = [](const float* p) { return reinterpret_cast<std::uintptr_t>(p); };
  const auto overlap = [&](const float* a, const float* b) {
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(frames) * sizeof(float);
    return at(a) < at(b) + bytes && at(b) < at(a) + bytes;
  };
  const bool stereo = path == Path::kStereo;
  const int inputCount = stereo ? 2 : 1;
  const int outputCount = path == Path::kMono ? 1 : 2;
  for (int o = 0; o < outputCount; ++o)
    for (int i = 0; i < inputCount; ++i)
      if (overlap(outputs[o], inputs[i]) && (outputs[o] != inputs[i] || (o == 0 && i == 1)))
        return false;
  return outputCount == 1 || outputs[0] == outputs[1] || !overlap(outputs[0], outputs[1]);
}

void SimdFilterBank::process(Kernel kernel, const FilterChain& chain, Path path, float** inputs,
                             float** outputs, int frames) {
  if (!runs(kernel)) kernel = Kernel::kSse2;
  switch (kernel) {
    case Kernel::kSse2:
      sse2::process(chain, path, inputs, outputs, frames);
      break;
    case Kernel::kAvx2:
      avx2::process(chain, path, inputs, outputs, frames);
      break;
    case Kernel::kAvx512:
      avx512::process(chain, path, inputs, outputs, frames);
      break;
  }
}
