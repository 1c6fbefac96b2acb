// Editor base that joins the host-facing AEffEditor with the kit: it owns
// the frame while the window is open, reports the window size, forwards
// gesture notifications to the effect, keeps the host's knob mode, and
// lets the frame repaint at the host's idle calls.
#pragma once

#include "gui/vstgui_editor_interface.h"
#include "vst/aeffeditor.h"

class CFrame;

class AEffGUIEditor : public AEffEditor, public VSTGUIEditorInterface {
 public:
  // Registers itself with the effect, which then reports an editor.
  explicit AEffGUIEditor(AudioEffect* effect);
  ~AEffGUIEditor() override = default;

  bool getRect(ERect** rect) override;
  bool open(void* parentWindow) override;
  void idle() override;
  bool setKnobMode(VstInt32 mode) override;

  void beginEdit(long index) override;
  void endEdit(long index) override;
  long getKnobMode() const override { return knobMode; }

  // A parameter changed in the effect (any thread).
  virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}

 protected:
  CFrame* frame = nullptr;
  ERect rect{};

 private:
  long knobMode = kCircularMode;
};
