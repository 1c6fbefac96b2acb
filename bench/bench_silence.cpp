// SPDX-License-Identifier: ISC
// What silence after sound costs against the sound itself: stereo, 44.1 kHz,
// block 512, programs 0, 5 and 7, on the effect's own fast path and on the
// plain reference, with the processor's floating-point mode as a host that
// leaves it alone has it (flush-to-zero and denormals-are-zero off). Each
// repetition first plays 5 s of white noise untimed, then times 60 s of
// either more noise or silence. While the bands ring out towards zero their state
// can pass through subnormal numbers, which cost many times a normal
// operation when the processor does not flush them; the summary shows
// silence / noise per program, which should stay at or below 1.
// Repetitions keep their minimum (machine noise only ever adds time).
#include <benchmark/benchmark.h>
#include <pmmintrin.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_effect.h"
#include "bench/bench_main.h"
#include "plugin/factory_programs.h"

using varnel::bench::Engine;
using varnel::bench::engineName;

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 512;
constexpr int kLeadInBlocks = 5 * kRate / kBlock;  // 5 s of noise before each measurement
constexpr int kTimedBlocks = 60 * kRate / kBlock;  // 60 s measured
constexpr int kPrograms[] = {0, 5, 7};

enum class Input { kNoise, kSilence };

const char* inputName(Input input) { return input == Input::kNoise ? "noise" : "silence"; }

std::string caseName(int program, Engine engine, Input input) {
  return "program" + std::to_string(program) + "/" + engineName(engine) + "/" + inputName(input);
}

class SilenceRunner {
 public:
  SilenceRunner(int program, Engine engine)
      : effect(varnel::bench::makeEffect(varnel::bench::Channels::kStereo)) {
    effect->setFastPath(engine != Engine::kPlain);
    if (engine != Engine::kPlain) effect->setFastKernel(varnel::bench::kernelOf(engine));
    effect->setProgram(program);
    // A second of noise and a second of zeros, each played in a loop from
    // buffers of the same size, so both inputs reach memory alike.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c) {
      noise[c].resize(kRate / kBlock * kBlock);
      for (float& x : noise[c]) x = uniform(random);
      zeros[c].assign(noise[c].size(), 0.0f);
      out[c].resize(kBlock);
    }
  }

  void play(Input input, int blocks) {
    auto& in = input == Input::kNoise ? noise : zeros;
    for (int b = 0; b < blocks; ++b) {
      const size_t at = static_cast<size_t>(next++ % (in[0].size() / kBlock)) * kBlock;
      float* inputs[2] = {in[0].data() + at, in[1].data() + at};
      float* outputs[2] = {out[0].data(), out[1].data()};
      effect->processReplacing(inputs, outputs, kBlock);
    }
  }

 private:
  varnel::host::EffectPtr effect;
  std::vector<float> noise[2], zeros[2], out[2];
  int next = 0;
};

void benchAfterNoise(benchmark::State& state, int program, Engine engine, Input input) {
  SilenceRunner runner(program, engine);
  for (auto _ : state) {
    state.PauseTiming();
    runner.play(Input::kNoise, kLeadInBlocks);
    state.ResumeTiming();
    runner.play(input, kTimedBlocks);
  }
  using C = benchmark::Counter;
  // Seconds per stereo frame; shown with an SI prefix (n = nanoseconds).
  state.counters["per_frame"] =
      C(static_cast<double>(state.iterations()) * kTimedBlocks * kBlock, C::kIsRate | C::kInvert);
}

void printSummary(const varnel::bench::MinimumPerFrameReporter& reporter,
                  const std::vector<Engine>& engines, unsigned hostMxcsr) {
  std::printf(
      "\nStereo, 44.1 kHz, block 512, host MXCSR 0x%04X (flush-to-zero %s, denormals-are-zero "
      "%s):\nns per frame over 60 s of noise or of silence, each after 5 s of noise\n",
      hostMxcsr, hostMxcsr & _MM_FLUSH_ZERO_ON ? "on" : "off",
      hostMxcsr & _MM_DENORMALS_ZERO_ON ? "on" : "off");
  std::printf("%-8s %-16s %-7s %10s %10s %16s\n", "program", "name", "engine", "noise", "silence",
              "silence / noise");
  for (int program : kPrograms)
    for (Engine engine : engines) {
      const double noise = reporter.find(caseName(program, engine, Input::kNoise));
      const double silence = reporter.find(caseName(program, engine, Input::kSilence));
      if (noise == 0.0 || silence == 0.0) continue;
      std::printf("%-8d %-16s %-7s %10.2f %10.2f %16.3f\n", program, kFactoryPrograms[program].name,
                  engineName(engine), noise, silence, silence / noise);
    }
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned hostMxcsr = _mm_getcsr();
  const auto minimum = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  const std::vector<Engine> engines = {varnel::bench::fastest(), Engine::kPlain};
  for (int program : kPrograms)
    for (Engine engine : engines)
      for (Input input : {Input::kNoise, Input::kSilence})
        benchmark::RegisterBenchmark(
            caseName(program, engine, input).c_str(),
            [=](benchmark::State& s) { benchAfterNoise(s, program, engine, input); })
            ->ComputeStatistics("min", minimum)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);

  // One 60 s measurement per repetition, and many of them: the fastest of
  // many short windows sees past a shared machine's bursts of load better
  // than the fastest of a few long averages.
  if (!varnel::bench::initializeWithRepetitions(argc, argv, 30)) return 1;

  varnel::bench::MinimumPerFrameReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter, engines, hostMxcsr);
  benchmark::Shutdown();
  return 0;
}
