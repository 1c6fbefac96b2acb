// SPDX-License-Identifier: ISC
// The LV2 build's inline picture, as Ardour asks for it in a mixer strip's
// repaint on its GUI thread: a new picture after a change (the response
// computed and every pixel drawn) at 80x40, 200x100 and 400x200, and the
// repaint with nothing changed, which hands back the picture it has. Goal:
// at most 0.2 ms for a new 200x100 picture. Nothing here runs on the audio
// thread, whose share is one comparison per run() and a queue_draw call
// after a change.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "bench/bench_main.h"
#include "host/lv2_host.h"
#include "params/lattice2_parameter_manager.h"
#include "plugin/factory_programs.h"

namespace {

using varnel::lv2test::Instance;

const varnel::lv2test::Library& library() {
  static varnel::lv2test::Library lib(VARNEL_LV2_PATH);
  return lib;
}

struct Strip {
  Instance lv2{library().descriptor(varnel::lv2::kStereoUri), 48000.0, 2};
  std::vector<float> in = std::vector<float>(16), out = std::vector<float>(32);
  float* ins[2] = {in.data(), in.data()};
  float* outs[2] = {out.data(), out.data() + 16};

  explicit Strip(int program) { setProgram(program); }
  void setProgram(int program) {
    for (int i = 0; i < varnel::lv2::kNumParams; ++i)
      lv2.controls[i] = kFactoryPrograms[program].plain[i];
  }
  void runOnce() { lv2.run(ins, outs, 16); }
};

// Two programs in turn, one short run between repaints to hand the values
// over as a host's audio thread would: every repaint draws.
void BM_RenderAfterChange(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  Strip strip(3);
  strip.runOnce();
  int program = 3;
  for (auto _ : state) {
    program = program == 3 ? 5 : 3;
    strip.setProgram(program);
    strip.runOnce();
    benchmark::DoNotOptimize(strip.lv2.render(width, height));
  }
}

// The repaint of an uncovered or scrolled strip: nothing changed.
void BM_RenderUnchanged(benchmark::State& state) {
  Strip strip(3);
  strip.runOnce();
  strip.lv2.render(200, 100);
  for (auto _ : state) benchmark::DoNotOptimize(strip.lv2.render(200, 100));
}

// What the change costs the audio thread: the run that notices it and asks
// for a picture, against a run with nothing changed.
void BM_RunWithChange(benchmark::State& state) {
  Strip strip(3);
  strip.runOnce();
  const bool change = state.range(0) != 0;
  float gain = -6.0f;
  for (auto _ : state) {
    if (change) strip.lv2.controls[5] = gain = -gain - 1.0f;
    strip.runOnce();
  }
}

}  // namespace

BENCHMARK(BM_RenderAfterChange)
    ->Args({80, 40})
    ->Args({200, 100})
    ->Args({400, 200})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderUnchanged)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RunWithChange)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
  if (!varnel::bench::initializeWithRepetitions(argc, argv, 3)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
