// SPDX-License-Identifier: ISC
// The twelve factory programs in plain units: gains and levels in dB, the
// bandwidth as its 0.05..0.95 value. Converted to normalized values when the
// effect fills its program records.
#pragma once

#include <iterator>

#include "params/varnel_parameters.h"

struct FactoryProgram {
  const char* name;
  // Low-pass gain, the twelve band gains (125..5600 Hz), high-pass gain,
  // bandwidth, wet level, dry level.
  float plain[varnel::kParameterCount];
};

inline constexpr FactoryProgram kFactoryPrograms[] = {
    {"Banked", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.9f, 2, -80}},
    {"Half the Bands", {0, 0, -64, 0, -64, 0, -64, 0, -64, 0, -64, 0, -64, 0, 0.8f, 3, -80}},
    {"The Other Half", {0, -64, 0, -64, 0, -64, 0, -64, 0, -64, 0, -64, 0, 0, 0.8f, 3, -80}},
    {"Mids Scoop", {0, 0, 0, -20, -40, -52, -60, -64, -60, -52, -40, -20, 0, 0, 0.5f, 1, -80}},
    {"Low Ringing", {-64, 0, 0, 0, 0, -64, -64, -64, -64, -64, -64, -64, -64, -64, 0.95f, 15, -80}},
    {"Mid Ringing", {-64, -64, -64, -64, -64, 0, 0, 0, 0, -64, -64, -64, -64, -64, 0.95f, 15, -80}},
    {"High Ringing",
     {-64, -64, -64, -64, -64, -64, -64, -64, -64, 0, 0, 0, 0, -64, 0.95f, 15, -80}},
    {"Twin Peaks", {-30, -30, -30, -30, 0, 0, -30, -30, -30, 0, 0, -30, -30, -30, 0.6f, 6, -80}},
    {"Presence", {-64, -64, -64, -64, -64, -64, -64, -64, -64, 0, 0, 0, 0, -64, 0.05f, -3, -3}},
    {"Low Boost",
     {0, -6, -24, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, 0.05f, -3, -3}},
    {"Mid Boost",
     {-64, -64, -64, -64, -64, -64, -24, 0, -24, -64, -64, -64, -64, -64, 0.05f, -3, -3}},
    {"High Boost", {-64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -24, -6, 0, 0, 0.05f, -3, 0}},
};

inline constexpr int kFactoryProgramCount = static_cast<int>(std::size(kFactoryPrograms));
