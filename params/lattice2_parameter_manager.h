// Lattice2ParameterManager: the plug-in's parameters, defined from the
// product's parameter table (params/varnel_parameters.h); shows the fourteen
// band gains with one decimal.

#ifndef VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H
#define VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H

#include <array>

#include "params/qv_param_manager.h"
#include "params/varnel_parameters.h"

class Lattice2ParameterManager : public qv_paramManager {
 public:
  // Parameter indexes.
  static constexpr int kLowPassGain = varnel::kLowPassGainIndex;
  static constexpr int kFirstBandGain = varnel::kFirstBandGainIndex;  // bands 0..11: 1..12
  static constexpr int kHighPassGain = varnel::kHighPassGainIndex;
  static constexpr int kBandwidth = varnel::kBandwidthIndex;
  static constexpr int kWetLevel = varnel::kWetLevelIndex;
  static constexpr int kDryLevel = varnel::kDryLevelIndex;
  static constexpr int kNumParams = varnel::kParameterCount;
  static constexpr int kNumBands = varnel::kBandCount;

  // Centre frequencies of the twelve band-pass bands, in index order 1..12.
  static constexpr std::array<float, kNumBands> kBandFrequencies = [] {
    std::array<float, kNumBands> hz{};
    for (int band = 0; band < kNumBands; ++band) hz[band] = varnel::bandFrequency(band);
    return hz;
  }();

  Lattice2ParameterManager();
  ~Lattice2ParameterManager() override;

  // The band gains (oneDecimal in the table): "%4.1f" of the plain value,
  // at most maxLength characters, zero-filled, terminator at position
  // maxLength (maxLength + 1 bytes). The others: the base rule (maxLength
  // bytes).
  void getDisplay(int index, char* text, int maxLength) const override;
};

#endif  // VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H
