// Varnel's window: the background panel, seventeen film-strip knobs (one
// per parameter, tag = parameter index) and the information button, in a
// CHighlightFrame that outlines the knob being MIDI-learned.
//
// Threads. setParameter and highlightControl may arrive on the audio thread
// (a MIDI controller moving a parameter or completing a learn) while the
// user-interface thread opens, idles or closes the window. They only store
// into atomics that live as long as the editor: one value per parameter
// plus a bit mask of changed parameters, and the latest outline request.
// The frame's idle (doIdleStuff) applies them on the user-interface thread,
// so no other thread ever touches a view, draws, allocates or locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/lattice2_layout.h"
#include "gui/aeff_gui_editor.h"
#include "gui/ccontrol_listener.h"
#include "plugin/lattice2_view.h"

class CAnimKnob;
class CBitmap;
class CHighlightFrame;
class Lattice2;

class Lattice2Editor : public AEffGUIEditor, public CControlListener, public Lattice2View {
 public:
  explicit Lattice2Editor(Lattice2* effect);
  // Closes a window that is still open (the effect is being destroyed).
  ~Lattice2Editor() override;

  bool open(void* parentWindow) override;
  void close() override;

  // Any thread: hand over, applied at the next idle.
  void setParameter(VstInt32 index, float value) override;
  void highlightControl(VstInt32 index, bool on) override;

  void doIdleStuff() override;

  void valueChanged(CControl* control) override;
  // Control+Shift with any button on a knob toggles its MIDI learn.
  long controlModifierClicked(CControl* control, long buttons) override;

 private:
  static constexpr int kKnobCount = varnel::layout::kKnobCount;
  // No outline request is waiting.
  static constexpr int64_t kNoOutlineRequest = INT64_MIN;

  CHighlightFrame* highlightFrame() const;
  void applyHandedOverState();

  Lattice2* lattice;
  CBitmap* background;
  CAnimKnob* controls[kKnobCount] = {};
  std::atomic<bool> opened{false};

  std::atomic<float> parameterValues[kKnobCount];
  std::atomic<uint32_t> changedParameters{0};
  // (on << 32) | tag of the latest outline request, or kNoOutlineRequest.
  std::atomic<int64_t> outlineRequest{kNoOutlineRequest};
};
