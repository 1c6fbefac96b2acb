#include "plugin/filter_bank_sse.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "plugin/lattice2.h"

namespace {

using BandPass = qvsp_filter_moog_bandpass;
using Section = qvsp_filter_rbj;

// The lanes are loaded and stored four fields at a time, so these runs of
// fields must stay adjacent and in this order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr bool adjacent(std::initializer_list<size_t> offsets) {
  size_t expected = *offsets.begin();
  for (size_t offset : offsets) {
    if (offset != expected) return false;
    expected += sizeof(float);
  }
  return true;
}
static_assert(adjacent({offsetof(BandPass, b0), offsetof(BandPass, b2), offsetof(BandPass, a1),
                        offsetof(BandPass, a2), offsetof(BandPass, x1), offsetof(BandPass, x2),
                        offsetof(BandPass, y1), offsetof(BandPass, y2)}));
static_assert(adjacent({offsetof(Section, a1), offsetof(Section, a2), offsetof(Section, b0),
                        offsetof(Section, b1), offsetof(Section, b2), offsetof(Section, x1),
                        offsetof(Section, x2), offsetof(Section, y1), offsetof(Section, y2),
                        offsetof(Section, offset), offsetof(Section, w0),
                        offsetof(Section, cos_w0)}));
#pragma GCC diagnostic pop

}  // namespace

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
