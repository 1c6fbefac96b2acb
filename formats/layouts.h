// SPDX-License-Identifier: ISC
// The channel layouts of the main buses the CLAP and VST 3 builds offer, in
// the order their ids and indexes count (hosts store the choice).
#pragma once

namespace varnel::formats {

struct ChannelLayout {
  const char* name;
  int inputs;
  int outputs;
};

inline constexpr ChannelLayout kChannelLayouts[] = {
    {"Stereo", 2, 2},
    {"Mono", 1, 1},
    {"Mono to stereo", 1, 2},
};
inline constexpr int kChannelLayoutCount = sizeof kChannelLayouts / sizeof kChannelLayouts[0];
// A new instance's layout.
inline constexpr int kStereoLayout = 0;

}  // namespace varnel::formats
