// SPDX-License-Identifier: ISC
// Varnel's 17 parameters as the tool addresses them: finding one by index or
// name, and converting values in the parameter's own units (dB, bandwidth)
// to the normalized values the plug-in takes. Uses the plug-in's own
// parameter table, so the conversions are the ones its programs use.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "params/lattice2_parameter_manager.h"

namespace varnel::tool {

class ParameterTable {
 public:
  static constexpr int kCount = Lattice2ParameterManager::kNumParams;

  // An index 0..16, or a name in any case with or without blanks: "125Hz",
  // "125Hz Gain", "Low Pass", "Hi Pass", "High Pass Gain", "Bandwidth",
  // "WetLevel", "Wet Level"... Throws ToolError for anything else.
  int find(std::string_view nameOrIndex) const;

  std::string longName(int index) const;
  std::string label(int index) const;  // "dB" or empty
  float minimum(int index) const;
  float maximum(int index) const;

  // Plain value (own units) to normalized; throws ToolError outside the range.
  float plainToNormalized(int index, float plain) const;
  float normalizedToPlain(int index, float normalized) const;
  // The factor or value the signal chain uses for a normalized value.
  float workingValue(int index, float normalized) const;

 private:
  static const Lattice2ParameterManager& manager() { return Lattice2ParameterManager::shared(); }
};

}  // namespace varnel::tool
