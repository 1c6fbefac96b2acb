/*
 * Connects the editor's host-facing calls to the kit. The constructor registers the editor with
 * its effect, and idle calls let an open frame repaint. The knob mode is stored, and edit gestures
 * are passed on to the effect when there is one.
 */
#include "gui/aeff_gui_editor.h"

#include "gui/cframe.h"
#include "vst/audioeffect.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {
  if (effect) effect->setEditor(this);
}

bool AEffGUIEditor::getRect(ERect** result) {
  *result = &rect;
  return true;
}

bool AEffGUIEditor::open(void* parentWindow) {
  AEffEditor::open(parentWindow);
  return true;
}

void AEffGUIEditor::idle() {
  if (frame) frame->idle();
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
  knobMode = mode;
  return true;
}

void AEffGUIEditor::beginEdit(long index) {
  if (effect) effect->beginEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::endEdit(long index) {
  if (effect) effect->endEdit(static_cast<VstInt32>(index));
}
