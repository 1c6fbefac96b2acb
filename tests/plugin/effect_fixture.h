// Builds a Lattice2 directly, with a minimal host, for tests that need to
// see inside the effect (smoothers, filters, learn state).
#pragma once

#include <memory>

#include "host/in_process_host.h"

namespace varnel::test {

using host::EffectPtr;

inline EffectPtr makeEffect(float rate = 44100.0f, bool input1 = true, bool output1 = true) {
  return host::makeInProcessEffect(rate, input1, output1);
}

inline void runStereo(Lattice2& effect, float* left, float* right, float* outLeft,
                      float* outRight, int frames) {
  float* in[2] = {left, right};
  float* out[2] = {outLeft, outRight};
  effect.processReplacing(in, out, frames);
}

}  // namespace varnel::test
