// Shared pieces of the CLAP tests: the built varnel.clap loaded through our
// CLAP host, the same effect through the VST loader for comparison, and a
// deterministic test signal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap/varnel_clap.h"
#include "host/clap_host.h"
#include "host/plugin_host.h"

namespace varnel::test {

// varnel.clap as a host loads it (dlopen, clap_entry, init, factory).
inline std::shared_ptr<host::ClapLibrary> clapLibrary() {
  static std::shared_ptr<host::ClapLibrary> library = [] {
    std::string error;
    auto lib = host::ClapLibrary::open(VARNEL_CLAP_PATH, &error);
    EXPECT_TRUE(lib) << error;
    return lib;
  }();
  return library;
}

// The adapter linked into the test, for tests that reach the plug-in
// object itself (the editor's calls).
inline std::shared_ptr<host::ClapLibrary> linkedLibrary() {
  static std::shared_ptr<host::ClapLibrary> library = [] {
    std::string error;
    auto lib = host::ClapLibrary::fromEntry(&clap_entry, "linked", &error);
    EXPECT_TRUE(lib) << error;
    return lib;
  }();
  return library;
}

inline std::unique_ptr<host::ClapInstance> makeClap(
    std::shared_ptr<host::ClapLibrary> library = clapLibrary()) {
  std::string error;
  auto instance = host::ClapInstance::create(library, clap::kPluginId, &error);
  EXPECT_TRUE(instance) << error;
  return instance;
}

inline clap::VarnelClap& adapterOf(host::ClapInstance& instance) {
  return *clap::VarnelClap::from(instance.plugin());
}

inline std::unique_ptr<host::PluginInstance> makeVst(float rate = 44100.0f, int inputs = 2,
                                                     int outputs = 2) {
  host::HostConfig config;
  config.sampleRate = rate;
  config.inputPin1Connected = inputs == 2;
  config.outputPin1Connected = outputs == 2;
  std::string error;
  auto plugin = host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error);
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

// Noise and a few tones, different per channel, the same every run.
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

inline Audio signalAudio(size_t frames, int count) {
  Audio audio(frames, count);
  for (int c = 0; c < count; ++c) audio.channels[c] = testSignal(frames, c);
  return audio;
}

}  // namespace varnel::test
