#include "params/lattice2_parameter_manager.h"

#include <cstdio>

Lattice2ParameterManager::Lattice2ParameterManager() {
  defineParam(kLowPassGain, "Low Pass Gain", "Low Pass", "dB", -64.0f, 0.0f, 0.0f, typeDecibel);
  for (int band = 0; band < kNumBands; ++band) {
    char longName[32];
    char shortName[32];
    const double hz = kBandFrequencies[band];
    std::snprintf(longName, sizeof longName, "%4.0fHz Gain", hz);
    std::snprintf(shortName, sizeof shortName, "%4.0fHz", hz);
    defineParam(kFirstBandGain + band, longName, shortName, "dB", -64.0f, 0.0f, 0.0f, typeDecibel);
  }
  defineParam(kHighPassGain, "High Pass Gain", "Hi Pass", "dB", -64.0f, 0.0f, 0.0f, typeDecibel);
  defineParam(kBandwidth, "Bandwidth", "Bandwdth", "", 0.05f, 0.95f, 0.6f, typeLinear);
  defineParam(kDryLevel, "Dry Level", "DryLevel", "dB", -80.0f, 0.0f, -80.0f, typeDecibel);
  defineParam(kWetLevel, "Wet Level", "WetLevel", "dB", -80.0f, 15.0f, 0.0f, typeDecibel);
}

Lattice2ParameterManager::~Lattice2ParameterManager() = default;

void Lattice2ParameterManager::getDisplay(int index, char* text, int maxLength) const {
  if (index > kHighPassGain) {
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
