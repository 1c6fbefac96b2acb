#include "params/lattice2_parameter_manager.h"

#include <cstdio>

Lattice2ParameterManager::Lattice2ParameterManager() {
  for (int i = 0; i < kNumParams; ++i) {
    const varnel::ParameterDescription& p = varnel::kParameters[i];
    const int type = p.scale == varnel::ParameterScale::kDecibel ? typeDecibel : typeLinear;
    defineParam(i, p.longName, p.shortName, p.unit, p.minimum, p.maximum, p.defaultValue, type);
  }
}

Lattice2ParameterManager::~Lattice2ParameterManager() = default;

void Lattice2ParameterManager::getDisplay(int index, char* text, int maxLength) const {
  // An undefined index below the table shows its plain value of 0 with one
  // decimal too.
  const bool defined = index >= 0 && index < kNumParams;
  if (defined ? !varnel::kParameters[index].oneDecimal : index > kHighPassGain) {
    qv_paramManager::getDisplay(index, text, maxLength);
    return;
  }
  if (!text || maxLength < 0) return;
  char scratch[64] = {};
  std::snprintf(scratch, sizeof scratch, "%4.1f", static_cast<double>(getPlain(index)));
  int i = 0;
  for (; i < maxLength && scratch[i] != '\0'; ++i) text[i] = scratch[i];
  for (; i < maxLength; ++i) text[i] = '\0';
  text[maxLength] = '\0';
}
