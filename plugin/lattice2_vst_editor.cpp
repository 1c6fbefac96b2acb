#include "plugin/lattice2_vst_editor.h"

#include <cstring>

#include "plugin/lattice2.h"

Lattice2View* Lattice2::createView() { return new Lattice2VstEditor(this); }

namespace {

// Runs a text getter into a roomy scratch buffer and keeps what fits in
// `field` (terminated), whatever length the getter wrote.
template <size_t N, typename Getter>
void copyText(char (&field)[N], Getter getter) {
  char scratch[256] = {};
  getter(scratch);
  scratch[sizeof scratch - 1] = 0;
  const size_t length = strnlen(scratch, N - 1);
  std::memcpy(field, scratch, length);
  field[length] = 0;
}

}  // namespace

Lattice2VstEditor::Lattice2VstEditor(Lattice2* effect)
    : AEffEditor(effect), lattice(effect), window(*this) {
  if (effect) effect->setEditor(this);
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<VstInt16>(window.height());
  rect.right = static_cast<VstInt16>(window.width());
}

// Runs while the effect's base destroys it: the gesture that close may end
// goes to the host through the base (`effect`), the part still alive.
Lattice2VstEditor::~Lattice2VstEditor() { window.close(); }

bool Lattice2VstEditor::getRect(ERect** result) {
  *result = &rect;
  return true;
}

bool Lattice2VstEditor::open(void* parentWindow) {
  AEffEditor::open(parentWindow);
  return window.open(parentWindow);
}

void Lattice2VstEditor::close() {
  window.close();
  AEffEditor::close();
}

void Lattice2VstEditor::idle() { window.idle(); }

void Lattice2VstEditor::setParameter(VstInt32 index, float value) {
  window.parameterChanged(index, value);
}

void Lattice2VstEditor::highlightControl(VstInt32 index, bool on) {
  window.highlightControl(index, on);
}

float Lattice2VstEditor::parameterValue(int index) const { return lattice->getParameter(index); }

void Lattice2VstEditor::beginGesture(int index) {
  if (effect) effect->beginEdit(index);
}

void Lattice2VstEditor::changeParameter(int index, float normalized) {
  lattice->setParameterAutomated(index, normalized);
}

void Lattice2VstEditor::endGesture(int index) {
  if (effect) effect->endEdit(index);
}

void Lattice2VstEditor::toggleLearn(int index) { lattice->toggleMidiLearn(index); }

ParameterTexts Lattice2VstEditor::parameterTexts(int index) const {
  ParameterTexts texts{};
  if (index < 0 || index >= Lattice2::kNumParams) return texts;
  copyText(texts.name, [&](char* text) { lattice->getParameterName(index, text); });
  copyText(texts.display, [&](char* text) { lattice->getParameterDisplay(index, text); });
  copyText(texts.label, [&](char* text) { lattice->getParameterLabel(index, text); });
  return texts;
}
