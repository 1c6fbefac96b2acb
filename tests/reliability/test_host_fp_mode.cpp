// SPDX-License-Identifier: ISC
// Every build as its host loads it (VST through our loader, LV2 run(), CLAP
// process()) processes in its own floating-point mode and gives the host's
// back: with a mode that rounds upwards and unmasks the underflow and
// denormal exceptions, the audio is the same as in the default mode, nothing
// traps while the bands ring out into silence, and the register is exactly
// as the host left it after every call.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "clap/varnel_clap.h"
#include "host/clap_host.h"
#include "host/lv2_host.h"
#include "host/plugin_host.h"
#include "plugin/factory_programs.h"

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 44100.0;
constexpr unsigned kDefaultMxcsr = 0x1F80;
constexpr unsigned kHostileMxcsr = (kDefaultMxcsr | _MM_ROUND_UP) & ~0x0900u;

// Runs one stereo host block through a loaded build.
using Process = std::function<void(float** inputs, float** outputs)>;

struct Format {
  const char* name;
  // The build loaded and ready for audio, holding whatever it needs.
  std::function<Process()> load;
};

Process loadVst() {
  varnel::host::HostConfig config;
  config.sampleRate = static_cast<float>(kRate);
  config.blockSize = kBlock;
  std::string error;
  std::shared_ptr plugin = varnel::host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error);
  if (!plugin) return {};
  return [plugin](float** in, float** out) { plugin->processReplacing(in, out, kBlock); };
}

Process loadLv2() {
  struct Lv2 {
    varnel::lv2test::Library library{VARNEL_LV2_PATH};
    varnel::lv2test::Instance plugin{library.descriptor(varnel::lv2::kStereoUri), kRate, 2};
  };
  auto lv2 = std::make_shared<Lv2>();
  for (int i = 0; i < varnel::lv2::kNumParams; ++i)
    lv2->plugin.controls[i] = kFactoryPrograms[0].plain[i];
  return [lv2](float** in, float** out) { lv2->plugin.run(in, out, kBlock); };
}

Process loadClap() {
  std::string error;
  auto library = varnel::host::ClapLibrary::open(VARNEL_CLAP_PATH, &error);
  std::shared_ptr plugin =
      library ? varnel::host::ClapInstance::create(library, varnel::clap::kPluginId, &error)
              : nullptr;
  if (!plugin || !plugin->activate(kRate, 1, kBlock) || !plugin->startProcessing()) return {};
  return [plugin](float** in, float** out) { plugin->process(in, 2, out, 2, kBlock); };
}

const Format kFormats[] = {{"VST", loadVst}, {"LV2", loadLv2}, {"CLAP", loadClap}};

// A second of noise, then two of silence, block by block, each call made in
// `hostMxcsr`; the outputs one after another. Fails the test if a call does
// not give the register back.
std::vector<float> render(const Format& format, unsigned hostMxcsr) {
  const Process process = format.load();
  if (!process) {
    ADD_FAILURE() << format.name << ": cannot load";
    return {};
  }
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> in[2], out[2], all;
  for (auto* channel : {&in[0], &in[1], &out[0], &out[1]}) channel->resize(kBlock);
  for (int b = 0; b < 3 * static_cast<int>(kRate) / kBlock; ++b) {
    for (auto& channel : in)
      for (float& v : channel) v = b < kRate / kBlock ? uniform(random) : 0.0f;
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    _mm_setcsr(hostMxcsr);
    process(inputs, outputs);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(kDefaultMxcsr);
    if (after != hostMxcsr) {
      ADD_FAILURE() << format.name << ", block " << b << ": MXCSR " << std::hex << after;
      return {};
    }
    for (const auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
  }
  return all;
}

}  // namespace

TEST(HostFpMode, EveryFormatKeepsItsOutputAndGivesTheModeBack) {
  for (const Format& format : kFormats) {
    const std::vector<float> expected = render(format, kDefaultMxcsr);
    const std::vector<float> hostile = render(format, kHostileMxcsr);
    ASSERT_FALSE(expected.empty()) << format.name;
    ASSERT_EQ(hostile.size(), expected.size()) << format.name;
    EXPECT_EQ(std::memcmp(hostile.data(), expected.data(), expected.size() * sizeof(float)), 0)
        << format.name;
  }
}
