// SPDX-License-Identifier: ISC
// What each plug-in format adds to the effect's own work: the same stereo
// noise at 44.1 kHz, block 512, through the effect called directly, the VST
// build through our loader (processReplacing), the LV2 build through its
// run() as a host drives it (control ports connected and unchanged, an empty
// event sequence on the control port), and the CLAP build through process()
// with an empty event list and with one parameter event per block (the value
// the parameter already has, so the filters do the same work). The summary
// gives ns per stereo frame and each format's overhead against the VST build.
// Repetitions keep their minimum (machine noise only ever adds time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_effect.h"
#include "bench/bench_main.h"
#include "clap/varnel_clap.h"
#include "host/clap_host.h"
#include "host/lv2_host.h"
#include "host/plugin_host.h"
#include "plugin/factory_programs.h"

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 44100.0;
constexpr int kSettleCalls = 44100 / kBlock + 1;  // past the fade-in and any glide

// One block of stereo noise, the same for every format, and room for the
// output. Aligned to a cache line, so that no format gains or loses from
// where its buffers happen to fall.
struct StereoBlock {
  alignas(64) float in[2][kBlock];
  alignas(64) float out[2][kBlock] = {};
  float* inputs[2] = {in[0], in[1]};
  float* outputs[2] = {out[0], out[1]};

  StereoBlock() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (auto& channel : in)
      for (float& v : channel) v = uniform(random);
  }
};

// A format loaded and settled: `call` runs one host block; empty with
// `error` set when the format cannot be loaded.
struct Prepared {
  std::function<void()> call;
  std::string error;
};

// Runs `call` until the effect is past its fade-in and any glide.
Prepared settled(std::function<void()> call) {
  for (int i = 0; i < kSettleCalls; ++i) call();
  return {std::move(call), {}};
}

Prepared prepareDirect() {
  std::shared_ptr effect = varnel::bench::makeEffect(varnel::bench::Channels::kStereo);
  effect->setFastPath(true);
  effect->setFastKernel(varnel::bench::kernelOf(varnel::bench::fastest()));
  auto audio = std::make_shared<StereoBlock>();
  return settled(
      [effect, audio] { effect->processReplacing(audio->inputs, audio->outputs, kBlock); });
}

Prepared prepareVst() {
  varnel::host::HostConfig config;
  config.sampleRate = static_cast<float>(kRate);
  config.blockSize = kBlock;
  std::string error;
  std::shared_ptr plugin = varnel::host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error);
  if (!plugin) return {{}, "cannot load: " + error};
  auto audio = std::make_shared<StereoBlock>();
  return settled(
      [plugin, audio] { plugin->processReplacing(audio->inputs, audio->outputs, kBlock); });
}

Prepared prepareLv2() {
  struct Lv2 {
    varnel::lv2test::Library library{VARNEL_LV2_PATH};
    varnel::lv2test::Instance plugin{library.descriptor(varnel::lv2::kStereoUri), kRate, 2};
    StereoBlock audio;
  };
  auto lv2 = std::make_shared<Lv2>();
  // Program 0's values, as the VST and CLAP builds start with; never moved.
  for (int i = 0; i < varnel::lv2::kNumParams; ++i)
    lv2->plugin.controls[i] = kFactoryPrograms[0].plain[i];
  // A whole host block: audio connected, the empty event sequence closed and
  // the notify buffer offered, run(), the notify sequence read and the event
  // sequence started anew.
  return settled([lv2] { lv2->plugin.run(lv2->audio.inputs, lv2->audio.outputs, kBlock); });
}

Prepared prepareClap(bool parameterEvent) {
  std::string error;
  auto library = varnel::host::ClapLibrary::open(VARNEL_CLAP_PATH, &error);
  std::shared_ptr plugin =
      library ? varnel::host::ClapInstance::create(library, varnel::clap::kPluginId, &error)
              : nullptr;
  if (!plugin) return {{}, "cannot load: " + error};
  if (!plugin->activate(kRate, 1, kBlock) || !plugin->startProcessing())
    return {{}, "cannot activate"};
  auto events = std::make_shared<varnel::host::ClapEventList>();
  if (parameterEvent) {
    // Automation that holds still: the host sends the value every block.
    const clap_id bandwidth = varnel::kBandwidth;
    events->paramValue(0, bandwidth, plugin->paramValue(bandwidth).value_or(0.5));
  }
  auto audio = std::make_shared<StereoBlock>();
  return settled([plugin, events, audio] {
    plugin->process(audio->inputs, 2, audio->outputs, 2, kBlock, events.get());
  });
}

void timeCalls(benchmark::State& state, Prepared (*prepare)()) {
  const Prepared prepared = prepare();
  if (!prepared.call) return state.SkipWithError(prepared.error.c_str());
  for (auto _ : state) prepared.call();
  using C = benchmark::Counter;
  // Seconds per frame; shown with an SI prefix (n = nanoseconds).
  state.counters["per_frame"] =
      C(static_cast<double>(state.iterations()) * kBlock, C::kIsRate | C::kInvert);
}

// The calls whose instructions callgrind counts (--toggle-collect=measuredCalls).
__attribute__((noinline)) void measuredCalls(const std::function<void()>& call, int count) {
  for (int i = 0; i < count; ++i) call();
}

struct Case {
  const char* name;
  const char* label;
  Prepared (*prepare)();
};

const Case kCases[] = {
    {"format/direct", "effect, called directly", prepareDirect},
    {"format/vst", "VST, processReplacing", prepareVst},
    {"format/lv2", "LV2, run()", prepareLv2},
    {"format/clap", "CLAP, process()", [] { return prepareClap(false); }},
    {"format/clap-param", "CLAP, one parameter event", [] { return prepareClap(true); }},
};

void printSummary(const varnel::bench::MinimumPerFrameReporter& reporter) {
  const double vst = reporter.find("format/vst");
  std::printf(
      "\nStereo, block 512, 44.1 kHz: ns per stereo frame, overhead against the VST build\n");
  std::printf("%-28s %10s %12s\n", "path", "ns/frame", "vs VST");
  for (const Case& c : kCases) {
    const double ns = reporter.find(c.name);
    if (ns == 0.0) {
      std::printf("%-28s %10s\n", c.label, "not run");
      continue;
    }
    std::printf("%-28s %10.3f", c.label, ns);
    if (vst > 0.0) std::printf(" %+11.1f%%", (ns / vst - 1.0) * 100.0);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto minimum = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  // --count NAME CALLS: no timing, only CALLS settled calls of one case, for
  // callgrind to count.
  if (argc == 4 && std::string(argv[1]) == "--count") {
    for (const Case& c : kCases)
      if (argv[2] == std::string(c.name)) {
        const Prepared prepared = c.prepare();
        if (!prepared.call) return std::fprintf(stderr, "%s\n", prepared.error.c_str()), 1;
        measuredCalls(prepared.call, std::stoi(argv[3]));
        return 0;
      }
    return std::fprintf(stderr, "no case %s\n", argv[2]), 1;
  }
  for (const Case& c : kCases)
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) {
      timeCalls(s, c.prepare);
    })->ComputeStatistics("min", minimum);

  if (!varnel::bench::initializeWithRepetitions(argc, argv, 9)) return 1;

  varnel::bench::MinimumPerFrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
