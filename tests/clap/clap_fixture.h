// SPDX-License-Identifier: ISC
// Shared pieces of the CLAP tests: the built varnel.clap loaded through our
// CLAP host, the VST build for comparison (tests/support/vst_reference.h),
// and a deterministic test signal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap/varnel_clap.h"
#include "host/clap_host.h"
#include "tests/support/test_signal.h"
#include "tests/support/vst_reference.h"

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

}  // namespace varnel::test
