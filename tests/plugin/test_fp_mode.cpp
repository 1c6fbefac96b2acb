// SPDX-License-Identifier: ISC
// Processing in whatever floating-point mode the host left: the effect flushes
// subnormal numbers itself during each call, which must not change a single
// output sample, must give the host's mode back exactly, and must make the
// result independent of that mode.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "effect_fixture.h"

using varnel::test::EffectPtr;
using varnel::test::makeEffect;

namespace {

constexpr int kBlock = 512;
constexpr unsigned kDefaultMxcsr = 0x1F80;  // what a process starts with

// Any subnormal value in the output history of any band-pass. (The input
// history holds the samples as they arrived, subnormal ones included; the
// processor reads those as zero while flushing.)
bool anyBandStateSubnormal(const varnel::Effect& effect) {
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < Lattice2::kNumBands; ++i) {
      const qvsp_filter_moog_bandpass& band = effect.inner().band(c, i);
      for (float state : {band.y1, band.y2})
        if (std::fpclassify(state) == FP_SUBNORMAL) return true;
    }
  return false;
}

// One stereo block of the signal the tests play: a second of noise at
// `rate`, every seventh block of it scaled into the subnormal range, then
// silence, so the bands ring out into subnormal territory.
void fillBlock(std::mt19937& random, float rate, int block, std::vector<float> (&in)[2]) {
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  const bool noise = block < static_cast<int>(rate) / kBlock;
  const float scale = block % 7 == 3 ? 1e-39f : 1.0f;
  for (auto& channel : in) {
    channel.resize(kBlock);
    for (float& v : channel) v = noise ? uniform(random) * scale : 0.0f;
  }
}

void process(varnel::Effect& effect, std::vector<float> (&in)[2], std::vector<float> (&out)[2]) {
  for (auto& channel : out) channel.resize(kBlock);
  const float* inputs[2] = {in[0].data(), in[1].data()};
  float* outputs[2] = {out[0].data(), out[1].data()};
  effect.process(inputs, outputs, kBlock);
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

}  // namespace

// Flushing is the effect's own doing: with it on, no band ever holds a
// subnormal state, while the same calls with it off (the host's mode, as it
// was before) pass through them; and every output sample of every program
// is bit for bit the one the host's mode gives, through noise, subnormal
// input and silence, at common rates and at 16 kHz, where the high-pass and
// the top bands fall silent.
TEST(FpMode, FlushingSubnormalsChangesNoOutputSample) {
  for (float rate : {44100.0f, 96000.0f, 16000.0f})
    for (int program = 0; program < varnel::Effect::kProgramCount; ++program) {
      const std::string where =
          "program " + std::to_string(program) + " at " + std::to_string(rate) + " Hz";
      EffectPtr flushing = makeEffect({.sampleRate = rate});
      EffectPtr hostMode = makeEffect({.sampleRate = rate});
      hostMode->setFlushSubnormals(false);
      for (varnel::Effect* effect : {flushing.get(), hostMode.get()})
        effect->selectProgram(program);
      std::mt19937 random(static_cast<unsigned>(program));
      std::vector<float> in[2], flushedOut[2], hostOut[2];
      bool hostModeSawSubnormal = false;
      const int blocks = static_cast<int>(rate) * 4 / kBlock;
      for (int b = 0; b < blocks; ++b) {
        fillBlock(random, rate, b, in);
        process(*flushing, in, flushedOut);
        process(*hostMode, in, hostOut);
        ASSERT_TRUE(sameBits(flushedOut[0], hostOut[0]) && sameBits(flushedOut[1], hostOut[1]))
            << where << ", block " << b;
        ASSERT_FALSE(anyBandStateSubnormal(*flushing)) << where << ", block " << b;
        hostModeSawSubnormal |= anyBandStateSubnormal(*hostMode);
      }
      EXPECT_TRUE(hostModeSawSubnormal) << where;
    }
}

// Whatever mode the host left (here also with status flags already raised),
// each call gives it back exactly, and the output is the one the default mode
// gives. A host that unmasks the underflow and denormal exceptions would
// otherwise trap as the bands decay; one that rounds another way would hear
// other samples.
TEST(FpMode, HostModeIsRestoredAndChangesNothing) {
  const struct {
    const char* name;
    unsigned mxcsr;
  } hostModes[] = {
      {"default", kDefaultMxcsr},
      {"flush-to-zero and denormals-are-zero", kDefaultMxcsr | 0x8040},
      {"round toward zero, inexact flag raised", kDefaultMxcsr | _MM_ROUND_TOWARD_ZERO | 0x0020},
      {"round up", kDefaultMxcsr | _MM_ROUND_UP},
      {"underflow and denormal exceptions unmasked", kDefaultMxcsr & ~0x0900u},
  };
  std::vector<std::vector<float>> expected;
  for (const auto& mode : hostModes) {
    EffectPtr effect = makeEffect();
    effect->selectProgram(5);
    std::mt19937 random(1);
    std::vector<float> in[2], out[2];
    for (int b = 0; b < 44100 * 3 / kBlock; ++b) {
      fillBlock(random, 44100.0f, b, in);
      _mm_setcsr(mode.mxcsr);
      process(*effect, in, out);
      const unsigned after = _mm_getcsr();
      _mm_setcsr(kDefaultMxcsr);
      ASSERT_EQ(after, mode.mxcsr) << mode.name << ", block " << b;
      if (&mode == &hostModes[0]) {
        expected.push_back(out[0]);
        expected.push_back(out[1]);
      } else {
        ASSERT_TRUE(sameBits(out[0], expected[2 * b]) && sameBits(out[1], expected[2 * b + 1]))
            << mode.name << ", block " << b;
      }
    }
  }
}
