// SPDX-License-Identifier: ISC
// The test signal the format suites render (noise and a square tone,
// different per channel, the same every run) and planar audio to hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::test {

inline std::vector<float> testSignal(size_t frames, int channel) {
  std::vector<float> signal(frames);
  uint32_t seed = 12345u + 777u * static_cast<uint32_t>(channel);
  for (size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    const float tone = (i / (60 + 13 * channel)) % 2 ? 0.3f : -0.3f;
    signal[i] = 0.5f * noise + tone;
  }
  return signal;
}

// Planar audio of one or two channels.
struct Audio {
  std::vector<std::vector<float>> channels;
  Audio(size_t frames, int count) : channels(count, std::vector<float>(frames, 0.0f)) {}
  float* at(int channel, size_t offset) { return channels[channel].data() + offset; }
  bool operator==(const Audio& other) const { return channels == other.channels; }
};

// `count` channels of the test signal.
inline Audio signalAudio(size_t frames, int count = 2) {
  Audio audio(frames, count);
  for (int c = 0; c < count; ++c) audio.channels[c] = testSignal(frames, c);
  return audio;
}

}  // namespace varnel::test
