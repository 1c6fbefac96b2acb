// Creates a Lattice2 in this process without loading the library, for tests,
// fuzzers and benchmarks that need the effect's inner state. The callback
// answers like a plain 2.4 host and never allocates or locks, so it may be
// called from inside a watched audio region.
#pragma once

#include <memory>

#include "plugin/lattice2.h"

namespace varnel::host {

struct InProcessHost {
  static inline float sampleRate = 44100.0f;
  static inline bool input1Connected = true;   // second input pin
  static inline bool output1Connected = true;  // second output pin

  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*,
                            float) {
    switch (opcode) {
      case audioMasterVersion:
        return 2400;
      case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate);
      case audioMasterPinConnected:  // 0 means connected
        if (index != 1) return 0;
        return (value == 0 ? input1Connected : output1Connected) ? 0 : 1;
      case audioMasterAutomate:
      case audioMasterBeginEdit:
      case audioMasterEndEdit:
        return 1;
      default:
        return 0;
    }
  }
};

// Closes the effect as a host does; the effect deletes itself.
struct EffectCloser {
  void operator()(Lattice2* effect) const { effect->dispatcher(effClose, 0, 0, nullptr, 0); }
};
using EffectPtr = std::unique_ptr<Lattice2, EffectCloser>;

inline EffectPtr makeInProcessEffect(float rate = 44100.0f, bool input1Connected = true,
                                     bool output1Connected = true) {
  InProcessHost::sampleRate = rate;
  InProcessHost::input1Connected = input1Connected;
  InProcessHost::output1Connected = output1Connected;
  return EffectPtr(new Lattice2(&InProcessHost::callback));
}

}  // namespace varnel::host
