// SPDX-License-Identifier: ISC
// One program as it is stored and as it travels in chunks: 112 bytes, the
// same layout in memory and on disk (little-endian numbers).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "params/varnel_parameters.h"

struct Lattice2Program {
  static constexpr int kNameSize = 24;
  static constexpr int kNumParams = varnel::kParameterCount;
  static constexpr uint8_t kUnbound = 255;

  char name[kNameSize] = "init";  // zero-terminated within the field
  float values[kNumParams] = {};  // normalized 0..1
  uint8_t controllers[kNumParams] = {255, 255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255};
  uint8_t reserved[3] = {};

  // The audio thread writes values and controller bytes (MIDI) while the UI
  // thread reads them, so both are accessed atomically in place.
  float value(int i) const {
    return std::atomic_ref<float>(const_cast<float&>(values[i])).load(std::memory_order_relaxed);
  }
  void setValue(int i, float v) {
    std::atomic_ref<float>(values[i]).store(v, std::memory_order_relaxed);
  }
  uint8_t controller(int i) const {
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(controllers[i]))
        .load(std::memory_order_relaxed);
  }
  void setController(int i, uint8_t c) {
    std::atomic_ref<uint8_t>(controllers[i]).store(c, std::memory_order_relaxed);
  }
};

static_assert(sizeof(Lattice2Program) == 112);
static_assert(offsetof(Lattice2Program, values) == 24);
static_assert(offsetof(Lattice2Program, controllers) == 92);
static_assert(offsetof(Lattice2Program, reserved) == 109);
