// SPDX-License-Identifier: ISC
// Lattice2ParameterManager: the plug-in's parameters, defined from the
// product's parameter table (params/varnel_parameters.h); shows the fourteen
// band gains with one decimal.

#ifndef VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H
#define VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H

#include <array>
#include <string_view>

#include "params/qv_param_manager.h"
#include "params/varnel_parameters.h"

class Lattice2ParameterManager : public qv_paramManager {
 public:
  // Parameter indexes are varnel::kLowPassGain ... varnel::kDryLevel.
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

  // Texts of a value that is not stored, so code outside the effect needs no
  // manager of its own to write values into.
  // What getDisplay shows once `normalized` is stored, byte for byte.
  void displayOf(int index, float normalized, char* text, int maxLength) const;
  // A value typed in the parameter's own units, as a normalized value
  // (limited to 0..1); false when the text holds no number.
  bool normalizedOf(int index, const char* text, float* normalized) const;
  // What a user types into a field: the host text itself ("-12.0 dB") and
  // its everyday variants ("-12", "-12.5dB", "+3", a Unicode minus, a comma
  // as the decimal mark), then nothing but the parameter's unit in any
  // case. Read the same in every locale. Limited to the parameter's range,
  // as a normalized value; false (and `normalized` untouched) for anything
  // else.
  bool normalizedOfTyped(int index, std::string_view text, float* normalized) const;

  // One manager, made at first use and never written: for texts and
  // conversions on any thread outside the effect. The first use allocates:
  // every Lattice2 makes it, so an adapter that owns one may use it on its
  // audio thread.
  static const Lattice2ParameterManager& shared();

 private:
  void displayPlain(int index, float plain, char* text, int maxLength) const;
};

#endif  // VARNEL_PARAMS_LATTICE2_PARAMETER_MANAGER_H
