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
#include <X11/Xlib.h>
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

// A top-level window to host the editor, on the display named by DISPLAY.
// valid() is false where there is no display (or no X11 at build time).
class ParentWindow {
 public:
#if VARNEL_HAVE_X11
  ParentWindow() {
    if (!std::getenv("DISPLAY")) return;
    display_ = XOpenDisplay(nullptr);
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 580, 521, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~ParentWindow() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  bool valid() const { return display_ != nullptr; }
  void* handle() const { return reinterpret_cast<void*>(window_); }
  // Windows the editor left inside this one.
  int childCount() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, window_, &root, &parent, &children, &count)) return -1;
    if (children) XFree(children);
    return static_cast<int>(count);
  }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
#else
  ParentWindow() = default;
  bool valid() const { return false; }
  void* handle() const { return nullptr; }
  int childCount() const { return 0; }
#endif
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
};

}  // namespace varnel::reliability
