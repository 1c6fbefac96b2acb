// SPDX-License-Identifier: ISC
// Hands parameter values from any thread to one reader: the latest value of
// each parameter, and one bit per parameter posted since the reader last
// took the bits. Only atomics, so posting never blocks, allocates or calls
// the system: the audio thread may post, and a user-interface thread may
// post while the audio thread takes.
#pragma once

#include <atomic>
#include <cstdint>

template <int Count>
class ParameterMailbox {
  static_assert(Count > 0 && Count <= 32, "one bit per parameter in a 32-bit word");

 public:
  static constexpr bool holds(int index) { return index >= 0 && index < Count; }

  // Stores the value, then marks it: a reader that takes the bit sees the
  // value (or a later one). Unknown indexes are ignored.
  void post(int index, float value) {
    if (!holds(index)) return;
    values_[index].store(value, std::memory_order_relaxed);
    mark(index);
  }
  // Marks a parameter without a value, for readers that look it up
  // themselves.
  void mark(int index) {
    if (holds(index)) bits_.fetch_or(1u << index, std::memory_order_release);
  }
  void markAll() { bits_.fetch_or(kAll, std::memory_order_release); }
  void clear() { bits_.store(0, std::memory_order_release); }

  // The parameters marked since the last take, unmarked. Looks before it
  // swaps: most takes find nothing, and a plain load spares them a locked
  // read-modify-write.
  uint32_t take() {
    return bits_.load(std::memory_order_relaxed) ? bits_.exchange(0, std::memory_order_acquire) : 0;
  }
  // Marks again what a reader took but could not handle yet.
  void putBack(uint32_t bits) { bits_.fetch_or(bits & kAll, std::memory_order_release); }

  float value(int index) const {
    return holds(index) ? values_[index].load(std::memory_order_relaxed) : 0.0f;
  }

 private:
  static constexpr uint32_t kAll = Count == 32 ? ~0u : (1u << Count) - 1;
  std::atomic<float> values_[Count] = {};
  std::atomic<uint32_t> bits_{0};
};
