#include "plugin/filter_bank_sse.h"

#include <emmintrin.h>

#include <cstdint>

#include "plugin/lattice2.h"

// The same lane code twice: for every x86-64 processor (SSE2), and with
// AVX-512VL, where the same 128-bit operations get 32 vector registers
// instead of 16, so the filter states mostly stay in registers. The
// arithmetic, and so the output, is the same.
namespace sse2 {
#include "plugin/filter_bank_lanes.inc"
}  // namespace sse2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl")
#endif
namespace avx512 {
#include "plugin/filter_bank_lanes.inc"
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool FilterBankSse::runs(Kernel kernel) {
  if (kernel == Kernel::kSse2) return true;
  static const bool avx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
  }();
  return avx512;
}

FilterBankSse::Kernel FilterBankSse::bestKernel() {
  return runs(Kernel::kAvx512) ? Kernel::kAvx512 : Kernel::kSse2;
}

bool FilterBankSse::handles(Path path, float** inputs, float** outputs, int frames) {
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

void FilterBankSse::process(Kernel kernel, const FilterChain& chain, Path path, float** inputs,
                            float** outputs, int frames) {
  if (kernel == Kernel::kAvx512 && runs(Kernel::kAvx512))
    avx512::process(chain, path, inputs, outputs, frames);
  else
    sse2::process(chain, path, inputs, outputs, frames);
}
