#include "params/lattice2_parameter_manager.h"

#include <algorithm>
#include <cstdio>

Lattice2ParameterManager::Lattice2ParameterManager() {
  for (int i = 0; i < kNumParams; ++i) {
    const varnel::ParameterDescription& p = varnel::kParameters[i];
    const int type = p.scale == varnel::ParameterScale::kDecibel ? typeDecibel : typeLinear;
    defineParam(i, p.longName, p.shortName, p.unit, p.minimum, p.maximum, p.defaultValue, type);
  }
}

Lattice2ParameterManager::~Lattice2ParameterManager() = default;

const Lattice2ParameterManager& Lattice2ParameterManager::shared() {
  static const Lattice2ParameterManager manager;
  return manager;
}

void Lattice2ParameterManager::getDisplay(int index, char* text, int maxLength) const {
  displayPlain(index, getPlain(index), text, maxLength);
}

void Lattice2ParameterManager::displayOf(int index, float normalized, char* text,
                                         int maxLength) const {
  // Storing `normalized` stores this plain value; an undefined index stores none.
  const bool defined = index >= 0 && index < kNumParams;
  displayPlain(index, defined ? normalizedToPlain(index, normalized) : 0.0f, text, maxLength);
}

bool Lattice2ParameterManager::normalizedOf(int index, const char* text, float* normalized) const {
  float plain = 0.0f;
  if (!normalized || !parsePlain(index, text, &plain)) return false;
  *normalized = std::clamp(plainToNormalized(index, plain), 0.0f, 1.0f);
  return true;
}

void Lattice2ParameterManager::displayPlain(int index, float plain, char* text,
                                            int maxLength) const {
  // An undefined index below the table shows its plain value of 0 with one
  // decimal too.
  const bool defined = index >= 0 && index < kNumParams;
  if (defined ? !varnel::kParameters[index].oneDecimal : index > varnel::kHighPassGain) {
    formatPlain(index, text, plain, maxLength);
    return;
  }
  if (!text || maxLength < 0) return;
  char scratch[64] = {};
  std::snprintf(scratch, sizeof scratch, "%4.1f", static_cast<double>(plain));
  int i = 0;
  for (; i < maxLength && scratch[i] != '\0'; ++i) text[i] = scratch[i];
  for (; i < maxLength; ++i) text[i] = '\0';
  text[maxLength] = '\0';
}
