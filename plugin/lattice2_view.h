// SPDX-License-Identifier: ISC
// What the effect tells whoever shows its state: the VST editor, or another
// format's adapter set with Lattice2::setView. Both calls may arrive on the
// audio thread (a MIDI controller moving a parameter or completing a learn),
// so implementations only hand the request over and never draw, allocate or
// lock.
#pragma once

class Lattice2View {
 public:
  // Moves the knob of `index` (0..16) to the normalized `value`.
  virtual void setParameter(int index, float value) = 0;
  // Outlines the knob of `index`, or removes any outline when `on` is false.
  virtual void highlightControl(int index, bool on) = 0;

 protected:
  ~Lattice2View() = default;  // owned and deleted as the effect's AEffEditor
};
