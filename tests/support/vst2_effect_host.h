// SPDX-License-Identifier: ISC
// Creates a Lattice2 in this process with a small VST 2 host, without loading
// the library: for tests, fuzzers and benchmarks of the effect's VST 2 face
// (dispatcher, pins, resume) and of its inner state. Code that needs no VST 2
// makes a varnel::Effect (plugin/effect.h) instead. Each effect gets
// a host of its own (rate and pins), so effects made on different threads
// never share settings. The callback answers like a plain 2.4 host and never
// allocates or locks, so it may be called from inside a watched audio region.
#pragma once

#include <memory>

#include "plugin/lattice2.h"

namespace varnel::host {

struct InProcessHost {
  float sampleRate = 44100.0f;
  bool input1Connected = true;   // second input pin
  bool output1Connected = true;  // second output pin

  // The host of the effect being constructed on this thread: during its
  // constructor the effect's record does not point at its host yet.
  static inline thread_local const InProcessHost* beingCreated = nullptr;

  static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                            void*, float) {
    const InProcessHost* host =
        effect && effect->user ? static_cast<const InProcessHost*>(effect->user) : beingCreated;
    if (!host) return 0;
    switch (opcode) {
      case audioMasterVersion:
        return 2400;
      case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(host->sampleRate);
      case audioMasterPinConnected:  // 0 means connected
        if (index != 1) return 0;
        return (value == 0 ? host->input1Connected : host->output1Connected) ? 0 : 1;
      case audioMasterAutomate:
      case audioMasterBeginEdit:
      case audioMasterEndEdit:
        return 1;
      default:
        return 0;
    }
  }
};

// Closes the effect as a host does (the effect deletes itself), then its host.
struct EffectCloser {
  InProcessHost* host = nullptr;
  void operator()(Lattice2* effect) {
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    forgetHost();
  }
  // For an effect that was closed some other way.
  void forgetHost() {
    delete host;
    host = nullptr;
  }
};
using EffectPtr = std::unique_ptr<Lattice2, EffectCloser>;

// What the effect's host reports: its rate and how many input and output
// channels are connected (1 or 2 each).
struct EffectSetup {
  float sampleRate = 44100.0f;
  int inputs = 2;
  int outputs = 2;
};

// The one way tests, fuzzers and benchmarks make an effect in-process, e.g.
// makeEffect({.sampleRate = 48000, .inputs = 1}).
inline EffectPtr makeEffect(const EffectSetup& setup = {}) {
  auto host = std::make_unique<InProcessHost>(
      InProcessHost{setup.sampleRate, setup.inputs == 2, setup.outputs == 2});
  InProcessHost::beingCreated = host.get();
  auto* effect = new Lattice2(&InProcessHost::callback);
  InProcessHost::beingCreated = nullptr;
  effect->getAeffect()->user = host.get();
  return EffectPtr(effect, EffectCloser{host.release()});
}

// Changes what the effect's host reports for the second input and output
// pins; the effect reads them at its next resume.
inline void setHostPins(Lattice2& effect, bool input1Connected, bool output1Connected) {
  auto* host = static_cast<InProcessHost*>(effect.getAeffect()->user);
  host->input1Connected = input1Connected;
  host->output1Connected = output1Connected;
}

}  // namespace varnel::host
