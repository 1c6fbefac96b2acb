// SPDX-License-Identifier: ISC
// The tail figures the formats report, worked out once and kept: the time
// the slowest filter's ring takes to fall 120 dB at a sample rate and a
// Bandwidth setting. The CLAP tests check them against the ring measured
// in rendered audio; the VST 3 tests check that build answers the same.
#pragma once

#include <cstdint>

namespace varnel::test {

struct TailFigure {
  double rate;
  double bandwidth;  // normalized 0..1 (q 0.05..0.95)
  uint32_t samples;
  const char* what;
};

// clang-format off
inline constexpr TailFigure kTailFigures[] = {
    {44100.0, 0.0, 4830, "widest bands: the 80 Hz low-pass, both sections counted"},
    {44100.0, 0.6, 46544, "the default Bandwidth: the 125 Hz band"},
    {44100.0, 1.0, 74480, "narrowest bands"},
    {48000.0, 0.5, 43066, "mid Bandwidth"},
    {96000.0, 1.0, 162075, "narrowest bands at 96 kHz"},
    {192000.0, 1.0, 324389, "narrowest bands at 192 kHz"},
    {384000.0, 1.0, 648339, "narrowest bands at 384 kHz"},
    {22050.0, 0.25, 11057, "a low rate"},
    {16050.0, 0.0, 5627, "the 8 kHz high-pass, just below half the rate"},
    {8100.0, 0.0, 2138, "the 4 kHz band, just below half the rate"},
};
// clang-format on

}  // namespace varnel::test
