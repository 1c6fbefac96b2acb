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
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_effect.h"
#include "clap/varnel_clap.h"
#include "host/clap_host.h"
#include "host/lv2_host.h"
#include "host/plugin_host.h"
#include "plugin/factory_programs.h"

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 44100.0;
constexpr int kSettleCalls = 44100 / kBlock + 1;  // past the fade-in and any glide

// One block of stereo noise, the same for every format, and room for the output.
struct StereoBlock {
  std::vector<float> in[2], out[2];
  float* inputs[2];
  float* outputs[2];

  StereoBlock() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c) {
      in[c].resize(kBlock);
      out[c].resize(kBlock);
      for (float& v : in[c]) v = uniform(random);
      inputs[c] = in[c].data();
      outputs[c] = out[c].data();
    }
  }
};

void setPerFrame(benchmark::State& state) {
  using C = benchmark::Counter;
  // Seconds per frame; shown with an SI prefix (n = nanoseconds).
  state.counters["per_frame"] =
      C(static_cast<double>(state.iterations()) * kBlock, C::kIsRate | C::kInvert);
}

// Settles, then times `call` once per iteration.
void timeCalls(benchmark::State& state, const std::function<void()>& call) {
  for (int i = 0; i < kSettleCalls; ++i) call();
  for (auto _ : state) call();
  setPerFrame(state);
}

void benchDirect(benchmark::State& state) {
  varnel::bench::EffectRunner runner(varnel::bench::Channels::kStereo, varnel::bench::fastest(),
                                     kBlock, varnel::bench::Automation::kNone);
  for (auto _ : state) runner.call();
  setPerFrame(state);
}

void benchVst(benchmark::State& state) {
  varnel::host::HostConfig config;
  config.sampleRate = static_cast<float>(kRate);
  config.blockSize = kBlock;
  std::string error;
  auto plugin = varnel::host::PluginInstance::load(VARNEL_PLUGIN_PATH, config, &error);
  if (!plugin) return state.SkipWithError(("cannot load: " + error).c_str());
  StereoBlock audio;
  timeCalls(state, [&] { plugin->processReplacing(audio.inputs, audio.outputs, kBlock); });
}

void benchLv2(benchmark::State& state) {
  varnel::lv2test::Library library(VARNEL_LV2_PATH);
  varnel::lv2test::Instance plugin(library.descriptor(varnel::lv2::kStereoUri), kRate, 2);
  // Program 0's values, as the VST and CLAP builds start with; never moved.
  for (int i = 0; i < varnel::lv2::kNumParams; ++i)
    plugin.controls[i] = kFactoryPrograms[0].plain[i];
  StereoBlock audio;
  // A whole host block: audio connected, the empty event sequence closed and
  // the notify buffer offered, run(), the notify sequence read and the event
  // sequence started anew.
  timeCalls(state, [&] { plugin.run(audio.inputs, audio.outputs, kBlock); });
}

void benchClap(benchmark::State& state, bool parameterEvent) {
  std::string error;
  auto library = varnel::host::ClapLibrary::open(VARNEL_CLAP_PATH, &error);
  auto plugin = library
                    ? varnel::host::ClapInstance::create(library, varnel::clap::kPluginId, &error)
                    : nullptr;
  if (!plugin) return state.SkipWithError(("cannot load: " + error).c_str());
  if (!plugin->activate(kRate, 1, kBlock) || !plugin->startProcessing())
    return state.SkipWithError("cannot activate");
  varnel::host::ClapEventList events;
  if (parameterEvent) {
    // Automation that holds still: the host sends the value every block.
    const clap_id bandwidth = Lattice2::kBandwidth;
    events.paramValue(0, bandwidth, plugin->paramValue(bandwidth).value_or(0.5));
  }
  StereoBlock audio;
  timeCalls(state, [&] { plugin->process(audio.inputs, 2, audio.outputs, 2, kBlock, &events); });
}

// Keeps the minimum over repetitions of each benchmark's time per frame, in
// nanoseconds.
class MinimumReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> perFrame;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double ns = run.counters.at("per_frame").value * 1e9;
      auto [it, added] = perFrame.emplace(run.run_name.str(), ns);
      if (!added) it->second = std::min(it->second, ns);
    }
  }
};

struct Case {
  const char* name;
  const char* label;
  void (*run)(benchmark::State&);
};

const Case kCases[] = {
    {"format/direct", "effect, called directly", benchDirect},
    {"format/vst", "VST, processReplacing", benchVst},
    {"format/lv2", "LV2, run()", benchLv2},
    {"format/clap", "CLAP, process()", [](benchmark::State& s) { benchClap(s, false); }},
    {"format/clap-param", "CLAP, one parameter event",
     [](benchmark::State& s) { benchClap(s, true); }},
};

void printSummary(const MinimumReporter& reporter) {
  const auto find = [&](const char* name) {
    const auto it = reporter.perFrame.find(name);
    return it == reporter.perFrame.end() ? 0.0 : it->second;
  };
  const double vst = find("format/vst");
  std::printf(
      "\nStereo, block 512, 44.1 kHz: ns per stereo frame, overhead against the VST build\n");
  std::printf("%-28s %10s %12s\n", "path", "ns/frame", "vs VST");
  for (const Case& c : kCases) {
    const double ns = find(c.name);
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
  for (const Case& c : kCases)
    benchmark::RegisterBenchmark(c.name, c.run)->ComputeStatistics("min", minimum);

  // Unless asked otherwise: nine repetitions, interleaved at random so that
  // noise from the rest of the machine spreads over all formats alike; the
  // summary takes each one's fastest.
  std::vector<char*> args(argv, argv + argc);
  std::string defaults[] = {"--benchmark_repetitions=9",
                            "--benchmark_enable_random_interleaving=true"};
  for (std::string& option : defaults) {
    const std::string key = option.substr(0, option.find('='));
    if (std::none_of(args.begin(), args.end(),
                     [&](const char* a) { return std::string(a).starts_with(key); }))
      args.push_back(option.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  MinimumReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter);
  benchmark::Shutdown();
  return 0;
}
