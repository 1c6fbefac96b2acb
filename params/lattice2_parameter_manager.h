// Lattice2ParameterManager: the plug-in's parameter table.
// Defines the 17 parameters in its constructor and shows the fourteen band
// gains with one decimal.

#ifndef VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H
#define VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H

#include "params/qv_param_manager.h"

class Lattice2ParameterManager : public qv_paramManager {
 public:
  // Parameter indexes.
  static constexpr int kLowPassGain = 0;
  static constexpr int kFirstBandGain = 1;  // bands 0..11 are indexes 1..12
  static constexpr int kHighPassGain = 13;
  static constexpr int kBandwidth = 14;
  static constexpr int kWetLevel = 15;
  static constexpr int kDryLevel = 16;
  static constexpr int kNumParams = 17;
  static constexpr int kNumBands = 12;

  // Centre frequencies of the twelve band-pass bands, in index order 1..12
  // (the same values the effect uses to tune its band-pass filters).
  static constexpr float kBandFrequencies[kNumBands] = {125.0f,  175.0f,  250.0f,  350.0f,
                                                        500.0f,  700.0f,  1000.0f, 1400.0f,
                                                        2000.0f, 2800.0f, 4000.0f, 5600.0f};

  Lattice2ParameterManager();
  ~Lattice2ParameterManager() override;

  // Indexes up to 13: "%4.1f" of the plain value, at most maxLength
  // characters, zero-filled, terminator at position maxLength
  // (maxLength + 1 bytes). Above 13: the base rule (maxLength bytes).
  void getDisplay(int index, char* text, int maxLength) const override;
};

#endif  // VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H
