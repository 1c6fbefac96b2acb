// SPDX-License-Identifier: ISC
#include "editor/editor_controller.h"

#include "params/lattice2_parameter_manager.h"

ParameterTexts EditorController::parameterTexts(int index) const {
  // Zero-initialised, so an unknown index answers three empty strings.
  ParameterTexts texts{};
  if (index < 0 || index >= varnel::kParameterCount) return texts;
  // The lengths VST 2 hosts allow, so every format shows the same texts.
  constexpr int kHostLength = 8;
  const Lattice2ParameterManager& params = Lattice2ParameterManager::shared();
  params.getName(index, texts.name, kHostLength);
  // The display text is of the value the controller holds now.
  params.displayOf(index, parameterValue(index), texts.display, kHostLength);
  params.getLabel(index, texts.label, kHostLength);
  return texts;
}

bool EditorController::parseValue(int index, const std::string& text, float* normalized) const {
  // Checking the index and reading the units are left to the shared parameter manager.
  return Lattice2ParameterManager::shared().normalizedOfTyped(index, text, normalized);
}
