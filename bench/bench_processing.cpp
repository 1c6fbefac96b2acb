// SPDX-License-Identifier: ISC
// processReplacing timed: Varnel's plain and lane-parallel filter bank on
// each channel path and block size, a bandwidth glide, and peer filter-bank
// plug-ins from Debian loaded through our host, all at 44.1 kHz. Each
// benchmark reports nanoseconds per frame and per band and channel; a table
// of ratios closes the run. Repetitions keep their minimum (machine noise only
// ever adds time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_effect.h"
#include "bench/bench_main.h"
#include "host/plugin_host.h"

using varnel::bench::Automation;
using varnel::bench::Channels;
using varnel::bench::channelsName;
using varnel::bench::EffectRunner;
using varnel::bench::Engine;
using varnel::bench::engineName;

namespace {

constexpr int kVarnelBands = 14;  // low-pass, twelve band-passes, high-pass

int channelCount(Channels c) { return c == Channels::kStereo ? 2 : 1; }

void setCounters(benchmark::State& state, int framesPerIteration, int bandChannels) {
  const double frames = static_cast<double>(state.iterations()) * framesPerIteration;
  using C = benchmark::Counter;
  // Seconds per unit; shown with an SI prefix (n = nanoseconds).
  state.counters["per_frame"] = C(frames, C::kIsRate | C::kInvert);
  // The same time is spread over every band of every channel: a stereo Varnel run divides it by 14
  // × 2 = 28.
  state.counters["per_band_channel"] = C(frames * bandChannels, C::kIsRate | C::kInvert);
}

// Plain comes first: the summary takes index 0 as the baseline of its ratio column.
constexpr Engine kEngines[] = {Engine::kPlain, Engine::kSse2, Engine::kAvx2, Engine::kAvx512};

// Gives names such as "varnel/stereo/512/avx2"; the summary rebuilds the same strings to look its
// figures up, so registration and lookup must stay in step.
std::string varnelName(const char* kind, Channels c, int block, Engine engine) {
  return std::string(kind) + "/" + channelsName(c) + "/" + std::to_string(block) + "/" +
         engineName(engine);
}

// The runner's constructor plays just over a second of blocks before the timed loop starts, so the
// fade-in is never timed.
void benchVarnel(benchmark::State& state, Channels channels, Engine engine, int block,
                 Automation automation) {
  EffectRunner runner(channels, engine, block, automation);
  for (auto _ : state) runner.call();
  setCounters(state, block, kVarnelBands * channelCount(channels));
}

// A peer plug-in: where Debian installs it, how many instances make a stereo
// frame, how many bands each filters, and how to make every band filter.
struct Peer {
  std::string name;
  std::string path;
  int instances;  // a mono plug-in runs twice, once per channel
  // Bands filtered for one channel; benchPeer doubles it for a stereo frame whether one instance
  // or two do the work.
  int bands;
  // Runs once on each loaded instance, before the settling calls.
  std::function<void(varnel::host::PluginInstance&)> boostBands;
};

// Varnel's own build comes first, loaded like the peers and with nothing to set, so the loader's
// cost appears beside them.
std::vector<Peer> peers() {
  return {
      {"varnel.so", VARNEL_PLUGIN_PATH, 1, kVarnelBands, [](auto&) {}},
      {"lsp-graph-eq-x16-stereo", "/usr/lib/vst/lsp-plugins/graph-equalizer-x16-stereo.so", 1, 16,
       [](varnel::host::PluginInstance& p) {
         // Band gains are parameters 15, 19, ..., 75; 0.5 is 0 dB, 1/72 per dB.
         for (int band = 0; band < 16; ++band) p.setParameter(15 + 4 * band, 0.5f + 6.0f / 72.0f);
       }},
      {"zam-geq31", "/usr/lib/vst/ZamGEQ31-vst.so", 2, 29,
       [](varnel::host::PluginInstance& p) {
         // Parameters 1..29 are the band gains, -12..+12 dB.
         for (int band = 1; band <= 29; ++band) p.setParameter(band, 0.75f);  // +6 dB
       }},
  };
}

void benchPeer(benchmark::State& state, const Peer& peer, int block) {
  varnel::host::HostConfig config;
  config.blockSize = block;
  std::vector<std::unique_ptr<varnel::host::PluginInstance>> instances;
  for (int i = 0; i < peer.instances; ++i) {
    std::string error;
    auto instance = varnel::host::PluginInstance::load(peer.path, config, &error);
    // A failed load skips the benchmark with the loader's message before any timing; the summary
    // then finds no figures for it.
    if (!instance) {
      state.SkipWithError(("cannot load: " + error).c_str());
      return;
    }
    peer.boostBands(*instance);
    instances.push_back(std::move(instance));
  }
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> in[2], out[2];
  for (int c = 0; c < 2; ++c) {
    in[c].resize(block);
    out[c].resize(block);
    for (float& v : in[c]) v = uniform(random);
  }
  // One instance takes both channels; otherwise instance c filters channel c alone.
  auto call = [&] {
    if (peer.instances == 1) {
      float* ins[2] = {in[0].data(), in[1].data()};
      float* outs[2] = {out[0].data(), out[1].data()};
      instances[0]->processReplacing(ins, outs, block);
    } else {
      for (int c = 0; c < 2; ++c) {
        float* ins[1] = {in[c].data()};
        float* outs[1] = {out[c].data()};
        instances[c]->processReplacing(ins, outs, block);
      }
    }
  };
  // 44100 / 512 + 1 = 87 blocks, 44544 frames: just over a second at 44.1 kHz.
  for (int i = 0; i < 44100 / block + 1; ++i) call();  // settle parameter smoothing
  for (auto _ : state) call();
  // For example, zam-geq31 counts 29 × 2 = 58 band-channels per frame, spread over its two
  // instances.
  setCounters(state, block, peer.bands * 2);
}

// Keeps the minimum over repetitions of each benchmark's time per frame and
// per band and channel, in nanoseconds.
class MinimumReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double perFrame, perBandChannel;
  };
  std::map<std::string, Figures> figures;

  // Only iteration runs are kept; aggregate rows and failed runs are skipped. The first repetition
  // inserts its figures, and later ones lower each figure separately, so the two minima may come
  // from different repetitions.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const Figures f{run.counters.at("per_frame").value * 1e9,
                      run.counters.at("per_band_channel").value * 1e9};
      auto [it, added] = figures.emplace(run.run_name.str(), f);
      if (!added) {
        it->second.perFrame = std::min(it->second.perFrame, f.perFrame);
        it->second.perBandChannel = std::min(it->second.perBandChannel, f.perBandChannel);
      }
    }
  }

  // Null when the benchmark was never registered (an engine the processor lacks, a peer not
  // installed) or never ran cleanly.
  const Figures* find(const std::string& name) const {
    auto it = figures.find(name);
    return it == figures.end() ? nullptr : &it->second;
  }
};

void printSummary(const MinimumReporter& r, const std::vector<int>& blocks) {
  const Engine fast = varnel::bench::fastest();
  std::printf("\nVarnel, ns per frame (one sample of every channel the path runs); fast = %s\n",
              engineName(fast));
  std::printf("%-14s %6s %10s %10s %10s %10s %14s\n", "path", "block", "plain", "sse2", "avx2",
              "avx512", "fast / plain");
  for (Channels c : {Channels::kStereo, Channels::kMonoToBoth, Channels::kMono})
    for (int block : blocks) {
      // Parallel to kEngines; an entry stays null for an engine that was not run and prints as
      // "-".
      const MinimumReporter::Figures* f[std::size(kEngines)];
      for (size_t e = 0; e < std::size(kEngines); ++e)
        f[e] = r.find(varnelName("varnel", c, block, kEngines[e]));
      const auto* best = r.find(varnelName("varnel", c, block, fast));
      // A row needs both the plain baseline and the engine the effect picks by itself, or its
      // ratio cannot be formed.
      if (!f[0] || !best) continue;
      std::printf("%-14s %6d", channelsName(c), block);
      for (const auto* figures : f)
        figures ? std::printf(" %10.2f", figures->perFrame) : std::printf(" %10s", "-");
      // For example, 2.0 ns fast against 8.0 ns plain prints 0.250.
      std::printf(" %14.3f\n", best->perFrame / f[0]->perFrame);
    }

  // "same q" sets the bandwidth to the value it has every call: the host's
  // parameter call alone, which the glide also pays.
  std::printf(
      "\nBandwidth glide (q changes every sub-block, bandwidth set every call), stereo,"
      " ns per frame\n");
  std::printf("%-7s %6s %10s %10s %10s %16s %16s\n", "engine", "block", "steady", "same q", "glide",
              "glide / steady", "glide / same q");
  // These are the only engines and block sizes that main registers glide and same-q runs for.
  for (Engine engine : {Engine::kPlain, fast})
    for (int block : {16, 512}) {
      const auto* steady = r.find(varnelName("varnel", Channels::kStereo, block, engine));
      const auto* same = r.find(varnelName("varnel-same-q", Channels::kStereo, block, engine));
      const auto* glide = r.find(varnelName("varnel-glide", Channels::kStereo, block, engine));
      if (!steady || !glide || !same) continue;
      std::printf("%-7s %6d %10.2f %10.2f %10.2f %16.3f %16.3f\n", engineName(engine), block,
                  steady->perFrame, same->perFrame, glide->perFrame,
                  glide->perFrame / steady->perFrame, glide->perFrame / same->perFrame);
    }

  // The share of one core that a stereo stream at 48 kHz keeps busy: the
  // filters' work per frame does not depend on the rate.
  const auto coreShare = [](double nsPerFrame) { return nsPerFrame * 48000.0 * 1e-9 * 100.0; };
  // coreShare turns ns per frame into a percentage of one core: 20 ns × 48000 frames per second is
  // 0.96 ms per second, printed as 0.096%.
  std::printf(
      "\nStereo, block 512: Varnel and peers through the host loader (ratios: peer / Varnel)\n");
  std::printf("%-26s %10s %12s %17s %12s %12s %17s\n", "plug-in", "ns/frame", "% core@48k",
              "ns/band-channel", "frame/fast", "frame/plain", "band-chan/fast");
  const auto* ours = r.find(varnelName("varnel", Channels::kStereo, 512, fast));
  const auto* plain = r.find(varnelName("varnel", Channels::kStereo, 512, Engine::kPlain));
  for (const auto& [label, figures] :
       {std::pair{"Varnel, fast", ours}, std::pair{"Varnel, plain", plain}})
    if (figures)
      std::printf("%-26s %10.2f %11.3f%% %17.3f\n", label, figures->perFrame,
                  coreShare(figures->perFrame), figures->perBandChannel);
  for (const Peer& peer : peers()) {
    // The key must match the name main registers each peer under.
    const auto* p = r.find("peer/" + peer.name + "/512");
    if (!p) {
      // A missing result is reported as a missing file or as a run that did not complete,
      // whichever the file system shows.
      const bool installed = std::filesystem::exists(peer.path);
      std::printf("%-26s %s\n", peer.name.c_str(),
                  installed ? "not run" : "not installed, skipped");
      continue;
    }
    // A ratio against a Varnel row that did not run prints as 0.
    std::printf("%-26s %10.2f %11.3f%% %17.3f %12.2f %12.2f %17.2f\n", peer.name.c_str(),
                p->perFrame, coreShare(p->perFrame), p->perBandChannel,
                ours ? p->perFrame / ours->perFrame : 0.0,
                plain ? p->perFrame / plain->perFrame : 0.0,
                ours ? p->perBandChannel / ours->perBandChannel : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Shared by registration and the first summary table, so every block run gets a row.
  const std::vector<int> blocks = {16, 17, 64, 512};
  const auto minimum = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  // Each benchmark also gets a "min" aggregate for the console; MinimumReporter ignores aggregates
  // and takes its own minimum.
  auto add = [&](const std::string& name, auto fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)->ComputeStatistics("min", minimum);
  };

  // Only engines the processor can run are registered.
  for (Channels c : {Channels::kStereo, Channels::kMonoToBoth, Channels::kMono})
    for (int block : blocks)
      for (Engine engine : kEngines)
        if (varnel::bench::available(engine))
          add(varnelName("varnel", c, block, engine),
              [=](benchmark::State& s) { benchVarnel(s, c, engine, block, Automation::kNone); });
  for (int block : {16, 512})
    for (Engine engine : {Engine::kPlain, varnel::bench::fastest()})
      for (Automation a : {Automation::kGlide, Automation::kSameValue})
        add(varnelName(a == Automation::kGlide ? "varnel-glide" : "varnel-same-q",
                       Channels::kStereo, block, engine),
            [=](benchmark::State& s) { benchVarnel(s, Channels::kStereo, engine, block, a); });
  for (const Peer& peer : peers()) {
    // A missing peer is never registered; the summary repeats the notice.
    if (!std::filesystem::exists(peer.path)) {
      std::printf("peer %s: %s not installed, skipped\n", peer.name.c_str(), peer.path.c_str());
      continue;
    }
    add("peer/" + peer.name + "/512", [peer](benchmark::State& s) { benchPeer(s, peer, 512); });
  }

  // Benchmarks are registered before initialization; five repetitions, interleaved at random,
  // unless the command line sets its own.
  if (!varnel::bench::initializeWithRepetitions(argc, argv, 5)) return 1;

  MinimumReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter, blocks);
  benchmark::Shutdown();
  return 0;
}
