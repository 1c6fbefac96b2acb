// SPDX-License-Identifier: ISC
// What the benchmark and the instruction-count driver share: a Varnel effect
// built directly with a minimal host, on a chosen channel path, and a noise
// signal to feed it.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/vst2_effect_host.h"

namespace varnel::bench {

enum class Channels { kMono, kMonoToBoth, kStereo };

// How the effect runs its filter bank: the plain reference or a build of
// the lane code.
enum class Engine { kPlain, kSse2, kAvx2, kAvx512 };

inline const char* engineName(Engine e) {
  switch (e) {
    case Engine::kPlain:
      return "plain";
    case Engine::kSse2:
      return "sse2";
    case Engine::kAvx2:
      return "avx2";
    case Engine::kAvx512:
      return "avx512";
  }
  return "";
}

inline SimdFilterBank::Kernel kernelOf(Engine e) {
  switch (e) {
    case Engine::kAvx2:
      return SimdFilterBank::Kernel::kAvx2;
    case Engine::kAvx512:
      return SimdFilterBank::Kernel::kAvx512;
    default:
      return SimdFilterBank::Kernel::kSse2;
  }
}

inline bool available(Engine e) { return e == Engine::kPlain || SimdFilterBank::runs(kernelOf(e)); }

// The engine the effect picks by itself.
inline Engine fastest() {
  switch (SimdFilterBank::bestKernel()) {
    case SimdFilterBank::Kernel::kAvx512:
      return Engine::kAvx512;
    case SimdFilterBank::Kernel::kAvx2:
      return Engine::kAvx2;
    default:
      return Engine::kSse2;
  }
}

inline const char* channelsName(Channels c) {
  switch (c) {
    case Channels::kMono:
      return "mono";
    case Channels::kMonoToBoth:
      return "mono-to-both";
    case Channels::kStereo:
      return "stereo";
  }
  return "";
}

using varnel::host::EffectPtr;

inline EffectPtr makeEffect(Channels channels) {
  return varnel::host::makeEffect({.inputs = channels == Channels::kStereo ? 2 : 1,
                                   .outputs = channels == Channels::kMono ? 1 : 2});
}

// What the host does between blocks: nothing; the bandwidth target swung
// between its extremes every call, so the smoothed q never settles and every
// band recomputes its coefficients in every sub-block; or the bandwidth set
// to the value it already has every call, which costs the host's parameter
// call without changing any q (what a glide costs the filter bank is the
// difference between the two).
enum class Automation { kNone, kGlide, kSameValue };

// Plays a noise signal block after block.
class EffectRunner {
 public:
  EffectRunner(Channels channels, Engine engine, int block, Automation automation)
      : effect(makeEffect(channels)), block(block), automation(automation) {
    effect->setFastPath(engine != Engine::kPlain);
    if (engine != Engine::kPlain) effect->setFastKernel(kernelOf(engine));
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (auto* v : {&inL, &inR, &outL, &outR}) v->resize(block);
    for (int i = 0; i < block; ++i) {
      inL[i] = uniform(random);
      inR[i] = uniform(random);
    }
    // Past the fade-in, so the steady state is the settled one.
    for (int i = 0; i < 44100 / block + 1; ++i) call();
  }

  void call() {
    if (automation == Automation::kGlide)
      effect->setParameter(varnel::kBandwidth, (swing = !swing) ? 1.0f : 0.0f);
    else if (automation == Automation::kSameValue)
      effect->setParameter(varnel::kBandwidth, effect->getParameter(varnel::kBandwidth));
    float* in[2] = {inL.data(), inR.data()};
    float* out[2] = {outL.data(), outR.data()};
    effect->processReplacing(in, out, block);
  }

  EffectPtr effect;
  const int block;
  const Automation automation;

 private:
  bool swing = false;
  std::vector<float> inL, inR, outL, outR;
};

}  // namespace varnel::bench
