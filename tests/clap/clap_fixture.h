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
#include "tests/support/test_signal.h"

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

}  // namespace varnel::test
