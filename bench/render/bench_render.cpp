// SPDX-License-Identifier: ISC
// How fast `varnel render` runs compared with real time, and how much of
// that is the tool's own work. Three measurements on the same long file:
//   Render/plugin     the whole render: read, convert, plug-in, convert, write
//   Render/passthru   the same pipeline with a copy instead of the plug-in
//   PluginOnly        the plug-in on the same samples in memory, no files
// The counter audio_x is seconds of audio per second of wall time.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "tools/demo_signal.h"
#include "tools/renderer.h"
#include "tools/sound_file.h"

namespace varnel::tool {
namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 60.0;
constexpr int kBlock = 512;

// The long input, written once: a minute of the demo signal as 24-bit WAV,
// so reading includes the integer conversion a typical file needs.
class LongFile {
 public:
  static LongFile& get() {
    static LongFile file;
    return file;
  }
  std::string input() const { return (dir_ / "long.wav").string(); }
  std::string output() const { return (dir_ / "out.wav").string(); }
  const std::vector<float>& samples() const { return samples_; }
  ~LongFile() { std::filesystem::remove_all(dir_); }

 private:
  LongFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnel-bench-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    samples_ = makeDemoSignal(kRate, kSeconds);
    writeSoundFile(input(), samples_, 2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  }
  std::filesystem::path dir_;
  std::vector<float> samples_;
};

class CopyProcessor : public BlockProcessor {
 public:
  void process(float** inputs, float** outputs, int frames) override {
    std::copy_n(inputs[0], frames, outputs[0]);
    std::copy_n(inputs[1], frames, outputs[1]);
  }
};

void reportAudioRate(benchmark::State& state) {
  state.counters["audio_x"] =
      benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

RenderPlan longPlan() {
  RenderOptions options;
  options.tailSeconds = 0;
  return planRender(LongFile::get().input(), LongFile::get().output(), options);
}

void Render_passthru(benchmark::State& state) {
  const RenderPlan plan = longPlan();
  for (auto _ : state) {
    CopyProcessor copy;
    renderFile(plan, kBlock, copy);
  }
  reportAudioRate(state);
}
BENCHMARK(Render_passthru)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef VARNEL_PLUGIN_PATH

std::shared_ptr<host::PluginLibrary> library() {
  std::string error;
  static auto opened = host::PluginLibrary::open(VARNEL_PLUGIN_PATH, &error);
  return opened;
}

void Render_plugin(benchmark::State& state) {
  const RenderPlan plan = longPlan();
  const PluginSettings settings;
  for (auto _ : state) {
    PluginProcessor plugin(library(), kRate, 2, kBlock, settings);
    renderFile(plan, kBlock, plugin);
  }
  reportAudioRate(state);
}
BENCHMARK(Render_plugin)->Unit(benchmark::kMillisecond)->UseRealTime();

void PluginOnly(benchmark::State& state) {
  const std::vector<float>& samples = LongFile::get().samples();
  const size_t frames = samples.size() / 2;
  std::vector<float> left(frames), right(frames), outLeft(frames), outRight(frames);
  for (size_t i = 0; i < frames; ++i) {
    left[i] = samples[2 * i];
    right[i] = samples[2 * i + 1];
  }
  auto plugin = createInstance(library(), kRate, 2, kBlock);
  for (auto _ : state) {
    for (size_t start = 0; start < frames; start += kBlock) {
      const int n = static_cast<int>(std::min<size_t>(kBlock, frames - start));
      float* in[2] = {left.data() + start, right.data() + start};
      float* out[2] = {outLeft.data() + start, outRight.data() + start};
      plugin->processReplacing(in, out, n);
    }
    benchmark::DoNotOptimize(outLeft.data());
  }
  reportAudioRate(state);
}
BENCHMARK(PluginOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

#endif  // VARNEL_PLUGIN_PATH

}  // namespace
}  // namespace varnel::tool

BENCHMARK_MAIN();
