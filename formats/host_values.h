// SPDX-License-Identifier: ISC
// What the host was last told of each parameter value, and which ones the
// effect has moved since (MIDI controllers, program changes, loaded state):
// only those can differ from what the host knows, so a block without moves
// compares nothing. The effect's view marks moves on any thread; reports
// run on whichever thread runs process or flush.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include "params/parameter_mailbox.h"
#include "plugin/effect.h"

namespace varnel::formats {

class HostValues {
 public:
  // Starts from the effect's values, every parameter marked: the first
  // look compares them all.
  explicit HostValues(const Effect& effect) {
    for (int i = 0; i < Effect::kParameterCount; ++i)
      known_[i].store(effect.value(i), std::memory_order_relaxed);
    moved_.markAll();
  }

  float known(int index) const { return known_[index].load(std::memory_order_relaxed); }
  // The host told us, or was told, this value.
  void setKnown(int index, float value) { known_[index].store(value, std::memory_order_relaxed); }
  void markMoved(int index) { moved_.mark(index); }
  void markAll() { moved_.markAll(); }

  // Calls report(index, value) for every moved parameter whose value the
  // host has not been told, lowest index first, and counts it as told.
  template <typename Report>
  void reportMoved(const Effect& effect, Report report) {
    for (uint32_t moved = moved_.take(); moved != 0; moved &= moved - 1) {
      const int i = std::countr_zero(moved);
      const float value = effect.value(i);
      if (known(i) == value) continue;
      setKnown(i, value);
      report(i, value);
    }
  }

 private:
  std::atomic<float> known_[Effect::kParameterCount];
  ParameterMailbox<Effect::kParameterCount> moved_;
};

}  // namespace varnel::formats
