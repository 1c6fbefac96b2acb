// SPDX-License-Identifier: ISC
// Makes the effect as every format but VST 2 does, through its format-free
// face, for tests of what it does and of its inner state (smoothers, filters
// and program records, through inner()).
#pragma once

#include <memory>

#include "plugin/effect.h"
#include "plugin/lattice2.h"

namespace varnel::test {

struct EffectSetup {
  float sampleRate = 44100.0f;
  int inputs = 2;
  int outputs = 2;
};

using EffectPtr = std::unique_ptr<Effect>;

// e.g. makeEffect({.sampleRate = 48000, .inputs = 1})
inline EffectPtr makeEffect(const EffectSetup& setup = {}) {
  auto effect = std::make_unique<Effect>();
  effect->prepare(setup.sampleRate, setup.inputs, setup.outputs);
  return effect;
}

inline void runStereo(Effect& effect, float* left, float* right, float* outLeft, float* outRight,
                      int frames) {
  const float* in[2] = {left, right};
  float* out[2] = {outLeft, outRight};
  effect.process(in, out, frames);
}

}  // namespace varnel::test
