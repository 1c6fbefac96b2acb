// SPDX-License-Identifier: ISC
#include "dsp/qvsp_global.h"

#include <atomic>

namespace {
// Shared by every instance in the process; a single 32-bit float, so relaxed
// ordering is enough: readers see either the old or the new rate.
std::atomic<float> g_sample_rate{44100.0f};
static_assert(std::atomic<float>::is_always_lock_free);
}  // namespace

void qvsp_set_global(int code, float value) {
  if (code == QVSP_GLOBAL_SAMPLE_RATE) g_sample_rate.store(value, std::memory_order_relaxed);
}

float qvsp_global_sample_rate() { return g_sample_rate.load(std::memory_order_relaxed); }
