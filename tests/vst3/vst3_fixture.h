// Shared pieces of the VST 3 tests: the built Varnel.vst3 loaded through our
// VST 3 host, the adapter linked in (for the editor's calls), the VST build
// for comparison, and a deterministic test signal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "host/vst3_host.h"
#include "vst3/varnel_vst3.h"

namespace varnel::test {

// Varnel.vst3 as a host loads it (dlopen, ModuleEntry, GetPluginFactory).
inline std::shared_ptr<host::Vst3Module> vst3Module() {
  static std::shared_ptr<host::Vst3Module> module = [] {
    std::string error;
    auto m = host::Vst3Module::open(VARNEL_VST3_BUNDLE, &error);
    EXPECT_TRUE(m) << error;
    return m;
  }();
  return module;
}

// The adapter linked into this test, for tests that reach the object itself.
inline std::shared_ptr<host::Vst3Module> linkedModule() {
  static std::shared_ptr<host::Vst3Module> module =
      host::Vst3Module::fromFactory(GetPluginFactory());
  return module;
}

inline std::unique_ptr<host::Vst3Instance> makeVst3(
    std::shared_ptr<host::Vst3Module> module = vst3Module()) {
  std::string error;
  auto instance = host::Vst3Instance::create(module, vst3::kClassId, &error);
  EXPECT_TRUE(instance) << error;
  return instance;
}

inline vst3::VarnelVst3& adapterOf(host::Vst3Instance& instance) {
  return *vst3::VarnelVst3::fromInterface(instance.component());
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
  uint32_t seed = 4321u + 991u * static_cast<uint32_t>(channel);
  for (size_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    const float tone = (i / (50 + 17 * channel)) % 2 ? 0.3f : -0.3f;
    signal[i] = 0.5f * noise + tone;
  }
  return signal;
}

// Planar audio of two channels.
struct Audio {
  std::vector<std::vector<float>> channels;
  Audio(size_t frames, int count) : channels(count, std::vector<float>(frames, 0.0f)) {}
  float* at(int channel, size_t offset) { return channels[channel].data() + offset; }
};

inline Audio signalAudio(size_t frames) {
  Audio audio(frames, 2);
  for (int c = 0; c < 2; ++c) audio.channels[c] = testSignal(frames, c);
  return audio;
}

}  // namespace varnel::test
