// SPDX-License-Identifier: ISC
// The host's bypass: what a bypassed instance costs against one that
// processes, per frame at 48 kHz, stereo blocks of 512 (separate buffers and
// in place). Past its fade a bypassed instance only copies the input (or,
// in place, does nothing), so the ratio stays well under 0.1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/bench_main.h"
#include "plugin/effect.h"

namespace {

constexpr int kBlock = 512;

void bypass(benchmark::State& state, bool bypassed, bool inPlace) {
  varnel::Effect effect;
  effect.prepare(48000.0f, 2, 2);
  effect.setBypass(bypassed);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> in(2 * kBlock), out(2 * kBlock);
  for (float& v : in) v = noise(random);
  const float* ins[2] = {in.data(), in.data() + kBlock};
  float* outs[2] = {inPlace ? in.data() : out.data(), (inPlace ? in.data() : out.data()) + kBlock};
  for (int i = 0; i < 8; ++i) effect.process(ins, outs, kBlock);  // past the fade
  for (auto _ : state) {
    effect.process(ins, outs, kBlock);
    benchmark::ClobberMemory();
  }
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  if (!varnel::bench::initializeWithRepetitions(argc, argv, 5)) return 1;
  benchmark::RegisterBenchmark("bypass/processing", bypass, false, false);
  benchmark::RegisterBenchmark("bypass/bypassed", bypass, true, false);
  benchmark::RegisterBenchmark("bypass/bypassed_in_place", bypass, true, true);
  varnel::bench::MinimumPerFrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double processing = reporter.find("bypass/processing");
  if (processing > 0)
    for (const char* name : {"bypass/bypassed", "bypass/bypassed_in_place"})
      std::printf("%-26s %.3f of processing\n", name, reporter.find(name) / processing);
  benchmark::Shutdown();
  return 0;
}
