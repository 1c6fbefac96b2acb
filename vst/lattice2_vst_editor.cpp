// SPDX-License-Identifier: ISC
#include "vst/lattice2_vst_editor.h"

#include <cstring>

#include "formats/editor_programs.h"
#include "plugin/lattice2.h"

void attachVstEditor(Lattice2& effect) { effect.setView(new Lattice2VstEditor(&effect)); }

Lattice2VstEditor::Lattice2VstEditor(Lattice2* effect)
    : AEffEditor(effect), lattice(effect), window(*this) {
  if (effect) effect->setEditor(this);
}

// Runs while the effect's base destroys it: the gesture that close may end
// goes to the host through the base (`effect`), the part still alive.
Lattice2VstEditor::~Lattice2VstEditor() { window.close(); }

// Asked for when the host needs it rather than in the constructor: the
// scale may look at the X server, which an effect without a window (a
// render) should never contact.
bool Lattice2VstEditor::getRect(ERect** result) {
  rect.top = 0;
  rect.left = 0;
  rect.bottom = static_cast<VstInt16>(window.height());
  rect.right = static_cast<VstInt16>(window.width());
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

void Lattice2VstEditor::setParameter(int index, float value) {
  window.parameterChanged(index, value);
}

void Lattice2VstEditor::highlightControl(int index, bool on) { window.highlightControl(index, on); }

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

bool Lattice2VstEditor::requestWindowSize(int width, int height) {
  return effect && lattice->sizeWindow(width, height);
}

int Lattice2VstEditor::midiController(int index) const { return lattice->controllerNumber(index); }

float Lattice2VstEditor::sampleRate() const { return lattice->currentSampleRate(); }

int Lattice2VstEditor::programCount() const { return Lattice2::kNumPrograms; }

int Lattice2VstEditor::currentProgram() const { return lattice->getProgram(); }

std::string Lattice2VstEditor::programName(int program) const {
  char name[kVstMaxProgNameLen + 1] = {};
  if (!lattice->getProgramNameIndexed(0, program, name)) return {};
  return name;
}

void Lattice2VstEditor::selectProgram(int program) {
  lattice->dispatcher(effSetProgram, 0, program, nullptr, 0.0f);
}

bool Lattice2VstEditor::renameProgram(const std::string& name) {
  // Bounded as a host's text is; the effect keeps 23 characters of it.
  char text[kVstMaxProgNameLen + 1] = {};
  std::strncpy(text, name.c_str(), kVstMaxProgNameLen);
  lattice->dispatcher(effSetProgramName, 0, 0, text, 0.0f);
  return true;
}

std::vector<std::string> Lattice2VstEditor::userPrograms() const {
  return varnel::formats::userProgramNames();
}

bool Lattice2VstEditor::loadUserProgram(const std::string& name) {
  return varnel::formats::applyUserProgram(*this, name);
}

bool Lattice2VstEditor::saveUserProgram(const std::string& name) {
  void* record = nullptr;
  const VstInt32 size = lattice->getChunk(&record, true);
  if (!record || size <= 0) return false;
  return varnel::formats::saveUserProgram(
      name, {static_cast<const uint8_t*>(record), static_cast<size_t>(size)});
}
