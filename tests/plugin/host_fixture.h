// SPDX-License-Identifier: ISC
// Loads the built varnel.so through our host loader, as a DAW would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/plugin_host.h"

namespace varnel::test {

inline std::unique_ptr<host::PluginInstance> loadPlugin(host::HostConfig config = {}) {
  std::string error;
  auto plugin = host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error);
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

// Runs `frames` stereo frames through the plug-in in blocks of `block`.
inline void process(host::PluginInstance& plugin, std::vector<float>& left,
                    std::vector<float>& right, std::vector<float>& outLeft,
                    std::vector<float>& outRight, int block) {
  const int frames = static_cast<int>(left.size());
  outLeft.assign(frames, 0.0f);
  outRight.assign(frames, 0.0f);
  for (int start = 0; start < frames; start += block) {
    const int n = std::min(block, frames - start);
    float* in[2] = {left.data() + start, right.data() + start};
    float* out[2] = {outLeft.data() + start, outRight.data() + start};
    plugin.processReplacing(in, out, n);
  }
}

}  // namespace varnel::test
