// Builds a Lattice2 directly, with a minimal host, for tests that need to
// see inside the effect (smoothers, filters, learn state).
#pragma once

#include <memory>

#include "tests/support/vst2_effect_host.h"

namespace varnel::test {

using host::EffectPtr;

using host::makeEffect;

inline void runStereo(Lattice2& effect, float* left, float* right, float* outLeft, float* outRight,
                      int frames) {
  float* in[2] = {left, right};
  float* out[2] = {outLeft, outRight};
  effect.processReplacing(in, out, frames);
}

}  // namespace varnel::test
