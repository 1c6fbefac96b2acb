// SPDX-License-Identifier: ISC
// A fixed amount of audio through Varnel, for counting instructions under
// callgrind (scripts/callgrind.sh), which counts inside measuredCalls only:
// the settling before it stays out of the figures.
//
//   callgrind_driver plain|sse2|avx2|avx512 stereo|mono-to-both|mono BLOCK FRAMES
//   [glide|same-value]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_effect.h"

using varnel::bench::Channels;

// C linkage and noinline keep this a separate function under its plain name, so counting limited
// to it covers only these runner calls.
extern "C" __attribute__((noinline)) void measuredCalls(varnel::bench::EffectRunner& runner,
                                                        int frames) {
  // Rounds frames up to whole blocks: block 512 and frames 1000 give two calls, so 1024 frames are
  // processed.
  for (int done = 0; done < frames; done += runner.block) runner.call();
}

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: %s plain|sse2|avx2|avx512 stereo|mono-to-both|mono BLOCK FRAMES "
                 "[glide|same-value]\n",
                 argv[0]);
    return 2;
  }
  const std::string engineText = argv[1], channelsText = argv[2];
  // atoi gives 0 for non-numeric text, which the check further down rejects.
  const int block = std::atoi(argv[3]);
  const int frames = std::atoi(argv[4]);
  const std::string automationText = argc > 5 ? argv[5] : "";
  using varnel::bench::Automation;
  // A missing or unrecognised fifth argument means no automation.
  const Automation automation = automationText == "glide"        ? Automation::kGlide
                                : automationText == "same-value" ? Automation::kSameValue
                                                                 : Automation::kNone;
  // Any text other than stereo or mono-to-both means mono.
  const Channels channels = channelsText == "stereo"         ? Channels::kStereo
                            : channelsText == "mono-to-both" ? Channels::kMonoToBoth
                                                             : Channels::kMono;
  using varnel::bench::Engine;
  // Any text other than plain, sse2 or avx2 selects avx512.
  const Engine engine = engineText == "plain"  ? Engine::kPlain
                        : engineText == "sse2" ? Engine::kSse2
                        : engineText == "avx2" ? Engine::kAvx2
                                               : Engine::kAvx512;
  // Bad sizes, and an engine that available rejects, end with the usage status.
  if (block <= 0 || frames <= 0 || !varnel::bench::available(engine)) return 2;

  // Built before measuredCalls, so its setup stays out of the counts.
  varnel::bench::EffectRunner runner(channels, engine, block, automation);
  measuredCalls(runner, frames);
  return 0;
}
