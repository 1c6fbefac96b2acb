// SPDX-License-Identifier: ISC
// Shared pieces of the VST 3 tests: the built Varnel.vst3 loaded through our
// VST 3 host, the adapter linked in (for the editor's calls), the VST build
// for comparison (tests/support/vst_reference.h), and a deterministic test
// signal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/vst3_host.h"
#include "tests/support/test_signal.h"
#include "tests/support/vst_reference.h"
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

}  // namespace varnel::test
