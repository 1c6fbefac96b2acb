// SPDX-License-Identifier: ISC
// The demo's generated test signal: stereo, with noise, a chord and
// transients (kick, snare, hi-hat), so every band of the filter bank has
// something to pass. Computed, never loaded: the same samples on every run.
#pragma once

#include <vector>

namespace varnel::tool {

// Interleaved stereo frames, peak at -6 dBFS.
std::vector<float> makeDemoSignal(int sampleRate, double seconds);

}  // namespace varnel::tool
