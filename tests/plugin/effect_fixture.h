// Builds a Lattice2 directly, with a minimal host, for tests that need to
// see inside the effect (smoothers, filters, learn state).
#pragma once

#include <memory>

#include "plugin/lattice2.h"

namespace varnel::test {

struct TestHost {
  static inline float sampleRate = 44100.0f;
  static inline bool input1 = true, output1 = true;
  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                            float) {
    switch (opcode) {
      case audioMasterVersion:
        return 2400;
      case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate);
      case audioMasterPinConnected:
        return index == 1 && !(value == 0 ? input1 : output1) ? 1 : 0;
      default:
        return 0;
    }
  }
};

struct EffectDeleter {
  void operator()(Lattice2* e) const { e->dispatcher(effClose, 0, 0, nullptr, 0); }
};
using EffectPtr = std::unique_ptr<Lattice2, EffectDeleter>;

inline EffectPtr makeEffect(float rate = 44100.0f, bool input1 = true, bool output1 = true) {
  TestHost::sampleRate = rate;
  TestHost::input1 = input1;
  TestHost::output1 = output1;
  return EffectPtr(new Lattice2(&TestHost::callback));
}

inline void runStereo(Lattice2& effect, float* left, float* right, float* outLeft,
                      float* outRight, int frames) {
  float* in[2] = {left, right};
  float* out[2] = {outLeft, outRight};
  effect.processReplacing(in, out, frames);
}

}  // namespace varnel::test
