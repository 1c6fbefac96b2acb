// SPDX-License-Identifier: ISC
// How many parameters and bands Varnel has, and which index is which: all
// that code needs which works on the parameters by position (the filter
// bank, program records) without their descriptions.
#pragma once

namespace varnel {

inline constexpr int kParameterCount = 17;
inline constexpr int kBandCount = 12;  // the band-passes, indexes 1..12

inline constexpr int kLowPassGain = 0;
inline constexpr int kFirstBandGain = 1;  // band-pass b's gain is kFirstBandGain + b
inline constexpr int kHighPassGain = 13;
inline constexpr int kBandwidth = 14;
inline constexpr int kWetLevel = 15;
inline constexpr int kDryLevel = 16;

}  // namespace varnel
