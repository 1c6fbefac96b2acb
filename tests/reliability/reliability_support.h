// SPDX-License-Identifier: ISC
// Shared by the reliability tests: a host callback that allocates nothing,
// effects built at class level (learning is reached only there), MIDI lists
// built without allocating, and a parent window for the editor when an X
// display is available.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/vst_event_list.h"
#include "tests/support/vst2_effect_host.h"
#include "vst/lattice2_vst_editor.h"

#if VARNEL_HAVE_X11
// After the project's headers: Xlib's macros (None, Bool) would break them.
#include "tests/support/parent_window.h"
#include "tests/support/shared_display.h"
#endif

namespace varnel::reliability {

using host::EffectPtr;

// An effect as the VST entry point makes it: with its editor (where the
// build has one).
inline EffectPtr makeEffect(const host::EffectSetup& setup = {}) {
  EffectPtr effect = host::makeEffect(setup);
  attachVstEditor(*effect);
  return effect;
}

inline VstIntPtr dispatch(Lattice2& effect, VstInt32 opcode, VstInt32 index = 0,
                          VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
  AEffect* e = effect.getAeffect();
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// A host's event list with room for a few MIDI messages, filled in place.
using MidiList = varnel::host::VstEventList<8>;

// Stereo buffers for blocks of up to kMaxFrames, with a bounded test signal.
struct AudioBuffers {
  static constexpr int kMaxFrames = 512;
  float in[2][kMaxFrames];
  float out[2][kMaxFrames];
  float* inputs[2] = {in[0], in[1]};
  float* outputs[2] = {out[0], out[1]};

  AudioBuffers() {
    for (int s = 0; s < kMaxFrames; ++s) {
      in[0][s] = 0.5f * std::sin(0.031f * static_cast<float>(s));
      in[1][s] = (s % 64 == 0) ? 1.0f : -0.25f * std::cos(0.017f * static_cast<float>(s));
      out[0][s] = out[1][s] = 0.0f;
    }
  }
  bool outputFinite(int frames) const {
    for (int s = 0; s < frames; ++s)
      if (!std::isfinite(out[0][s]) || !std::isfinite(out[1][s])) return false;
    return true;
  }
};

inline bool hasEditor(Lattice2& effect) {
  return (effect.getAeffect()->flags & effFlagsHasEditor) != 0;
}

#if VARNEL_HAVE_X11
// A window to host the editor at scale 1, on the test process's X
// connection; valid() is false where there is no display.
struct ParentWindow : test::ParentWindow {
  ParentWindow() : test::ParentWindow(test::sharedDisplay(), 580, 521) {}
};
#else
// Built without X11: never a window.
struct ParentWindow {
  bool valid() const { return false; }
  void* handle() const { return nullptr; }
  int childCount() const { return 0; }
};
#endif

}  // namespace varnel::reliability
