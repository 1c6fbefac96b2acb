// SPDX-License-Identifier: ISC
// What the kit asks of the editor that owns a frame: the start and end of
// gestures, the knob mode, and a hook run at every idle.
#pragma once

#include "gui/kit_types.h"

class VSTGUIEditorInterface {
 public:
  virtual ~VSTGUIEditorInterface() = default;

  // Start and end of a gesture on the control with tag `index`.
  virtual void beginEdit(long /*index*/) {}
  virtual void endEdit(long /*index*/) {}
  // Called by the frame at every idle after it handled the window's events
  // and before it repaints dirty views: the place to bring views up to
  // date with state handed over from other threads.
  virtual void doIdleStuff() {}
  virtual KnobMode getKnobMode() const { return KnobMode::kCircular; }
};
