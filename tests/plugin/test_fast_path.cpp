// SPDX-License-Identifier: ISC
// The lane-parallel filter bank against the plain one: two effects get the
// same calls, one on each path, and every output sample must match bit for
// bit, through parameter and program changes, bandwidth glides, sample-rate
// changes, pin changes, silence decaying into subnormals, and path switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/support/vst2_effect_host.h"

using varnel::host::EffectPtr;
using varnel::host::InProcessHost;
using varnel::host::makeEffect;

namespace {

struct Pins {
  const char* name;
  bool input1, output1;
};
constexpr Pins kMono{"mono", false, false};
constexpr Pins kMonoToBoth{"mono to both", false, true};
constexpr Pins kStereo{"stereo", true, true};

// Every field of a band-pass filter that processing reads or writes.
bool sameBand(const qvsp_filter_moog_bandpass& a, const qvsp_filter_moog_bandpass& b) {
  const float fa[] = {a.q, a.alpha, a.a0, a.b0, a.b2, a.a1, a.a2, a.x1, a.x2, a.y1, a.y2};
  const float fb[] = {b.q, b.alpha, b.a0, b.b0, b.b2, b.a1, b.a2, b.x1, b.x2, b.y1, b.y2};
  return std::memcmp(fa, fb, sizeof fa) == 0;
}

// The builds of the lane code this processor runs.
std::vector<SimdFilterBank::Kernel> kernels() {
  std::vector<SimdFilterBank::Kernel> all;
  for (auto k : {SimdFilterBank::Kernel::kSse2, SimdFilterBank::Kernel::kAvx2,
                 SimdFilterBank::Kernel::kAvx512})
    if (SimdFilterBank::runs(k)) all.push_back(k);
  return all;
}

std::string nameOf(SimdFilterBank::Kernel k) {
  switch (k) {
    case SimdFilterBank::Kernel::kSse2:
      return "SSE2";
    case SimdFilterBank::Kernel::kAvx2:
      return "AVX2";
    case SimdFilterBank::Kernel::kAvx512:
      return "AVX-512";
  }
  return "?";
}

// A fast and a plain effect fed the same calls; process() compares outputs.
class Twin {
 public:
  Twin(Pins pins, SimdFilterBank::Kernel kernel)
      : fast(makeEffect({.inputs = pins.input1 ? 2 : 1, .outputs = pins.output1 ? 2 : 1})),
        plain(makeEffect({.inputs = pins.input1 ? 2 : 1, .outputs = pins.output1 ? 2 : 1})),
        pins(pins) {
    fast->setFastKernel(kernel);
    plain->setFastPath(false);
  }

  void setParameter(int index, float value) {
    both([&](Lattice2& e) { e.setParameter(index, value); });
  }
  void setProgram(int program) {
    both([&](Lattice2& e) { e.setProgram(program); });
  }
  void setSampleRate(float rate) {
    both([&](Lattice2& e) { e.setSampleRate(rate); });
  }
  void setPins(Pins newPins) {
    pins = newPins;
    both([&](Lattice2& e) {
      varnel::host::setHostPins(e, pins.input1, pins.output1);
      e.resume();
    });
  }

  // Processes one host block; false (with a failure recorded) on the first
  // differing sample. Output buffers start as different garbage so that a
  // sample one path leaves unwritten shows up too.
  bool process(const float* left, const float* right, int n, const std::string& where) {
    inL.assign(left, left + n);
    inR.assign(right, right + n);
    for (auto* buffers : {&fastOut, &plainOut}) {
      const float fill = buffers == &fastOut ? 7.0f : -7.0f;
      (*buffers)[0].assign(n, fill);
      (*buffers)[1].assign(n, fill);
    }
    run(*fast, fastOut, inL, inR);
    run(*plain, plainOut, inL, inR);
    const bool oneOutput = !pins.input1 && !pins.output1;
    if (oneOutput && fastOut[1] != std::vector<float>(n, 7.0f)) {
      ADD_FAILURE() << where << ": the mono path wrote output 1";
      return false;
    }
    for (int c = 0; c < (oneOutput ? 1 : 2); ++c) {
      for (int i = 0; i < n; ++i) {
        if (std::memcmp(&fastOut[c][i], &plainOut[c][i], sizeof(float)) != 0) {
          ADD_FAILURE() << where << ": channel " << c << " sample " << i << " of " << n << ": fast "
                        << fastOut[c][i] << ", plain " << plainOut[c][i];
          return false;
        }
      }
    }
    return true;
  }

  bool sameFilters() const {
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < Lattice2::kNumBands; ++i)
        if (!sameBand(fast->band(c, i), plain->band(c, i))) return false;
    return true;
  }

  EffectPtr fast, plain;

 private:
  template <class F>
  void both(F f) {
    f(*fast);
    f(*plain);
  }
  static void run(Lattice2& effect, std::vector<float> (&out)[2], std::vector<float>& inL,
                  std::vector<float>& inR) {
    float* in[2] = {inL.data(), inR.data()};
    float* o[2] = {out[0].data(), out[1].data()};
    effect.processReplacing(in, o, static_cast<VstInt32>(inL.size()));
  }

  Pins pins;
  std::vector<float> inL, inR;
  std::vector<float> fastOut[2], plainOut[2];
};

// Noise whose level wanders from loud to tiny, with stretches of exact zeros.
std::vector<float> wanderingNoise(std::mt19937& random, int frames) {
  std::vector<float> signal(frames);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  const float levels[] = {1.0f, 4.0f, 0.01f, 1e-20f, 0.0f};
  float level = 1.0f;
  for (int i = 0; i < frames; ++i) {
    if (i % 500 == 0) level = levels[random() % std::size(levels)];
    signal[i] = uniform(random) * level;
  }
  return signal;
}

// Between blocks, now and then: a parameter (the bandwidth ones glide the
// band-pass q), a program, or a new sample rate, including rates at which
// the top bands and the high-pass reach half the rate.
void randomChange(Twin& twin, std::mt19937& random) {
  const unsigned roll = random() % 64;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  if (roll < 6) {
    twin.setParameter(static_cast<int>(random() % Lattice2::kNumParams), unit(random));
  } else if (roll < 8) {
    twin.setParameter(varnel::kBandwidth, unit(random));
  } else if (roll == 8) {
    twin.setProgram(static_cast<int>(random() % Lattice2::kNumPrograms));
  } else if (roll == 9 && random() % 4 == 0) {
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f, 11025.0f, 8000.0f};
    twin.setSampleRate(rates[random() % std::size(rates)]);
  }
}

// Runs `frames` frames of the two signals through the twin in blocks of
// `block`, with random changes between blocks.
bool runBlocks(Twin& twin, std::mt19937& random, const std::vector<float>& left,
               const std::vector<float>& right, int block, const std::string& where) {
  const int frames = static_cast<int>(left.size());
  for (int start = 0; start < frames; start += block) {
    const int n = std::min(block, frames - start);
    if (!twin.process(&left[start], &right[start], n, where + " at frame " + std::to_string(start)))
      return false;
    randomChange(twin, random);
  }
  return true;
}

}  // namespace

// Every block size from 1 to 64 and 512, on each of the three paths.
TEST(FastPath, MatchesPlainForEveryBlockSizeAndPath) {
  std::vector<int> blocks;
  for (int b = 1; b <= 64; ++b) blocks.push_back(b);
  blocks.push_back(512);
  for (auto kernel : kernels())
    for (const Pins& pins : {kMono, kMonoToBoth, kStereo})
      for (int block : blocks) {
        std::mt19937 random(static_cast<unsigned>(block * 7 + pins.input1 * 2 + pins.output1));
        Twin twin(pins, kernel);
        const std::vector<float> left = wanderingNoise(random, 6000);
        const std::vector<float> right = wanderingNoise(random, 6000);
        const std::string where =
            nameOf(kernel) + ", " + pins.name + ", block " + std::to_string(block);
        ASSERT_TRUE(runBlocks(twin, random, left, right, block, where));
        EXPECT_TRUE(twin.sameFilters()) << where;
      }
}

// Changing pins resumes into another path; the right set keeps the history
// and q it had, so in stereo a vector can hold bands whose q must change
// beside bands whose q already matches.
TEST(FastPath, MatchesPlainAcrossPathChanges) {
  for (auto kernel : kernels()) {
    std::mt19937 random(5);
    Twin twin(kStereo, kernel);
    const std::vector<float> left = wanderingNoise(random, 40000);
    const std::vector<float> right = wanderingNoise(random, 40000);
    const Pins sequence[] = {kStereo, kMono, kStereo, kMonoToBoth, kMono, kStereo};
    const int span = 40000 / static_cast<int>(std::size(sequence));
    for (size_t k = 0; k < std::size(sequence); ++k) {
      twin.setPins(sequence[k]);
      twin.setParameter(varnel::kBandwidth, static_cast<float>(k % 3) * 0.5f);
      const std::vector<float> l(left.begin() + k * span, left.begin() + (k + 1) * span);
      const std::vector<float> r(right.begin() + k * span, right.begin() + (k + 1) * span);
      ASSERT_TRUE(runBlocks(twin, random, l, r, 37, nameOf(kernel) + ", " + sequence[k].name));
    }
    EXPECT_TRUE(twin.sameFilters()) << nameOf(kernel);
  }
}

// Silence after a loud passage, with the widest bandwidth so the bands decay
// fast. In the caller's floating-point mode (flushing off) their outputs pass
// through subnormal values, which the band-pass flushes only on the way into
// its second history slot; with the effect's own mode (the default) no band
// state ever holds one. Either way the lanes match the plain path.
TEST(FastPath, MatchesPlainWhileBandsDecayIntoSubnormals) {
  const struct {
    const char* name;
    bool flush;
  } modes[] = {{"caller's mode", false}, {"flushing subnormals", true}};
  for (auto kernel : kernels()) {
    for (const auto& mode : modes) {
      for (const Pins& pins : {kMono, kStereo}) {
        const std::string where = nameOf(kernel) + ", " + mode.name + ", " + pins.name;
        std::mt19937 random(11);
        Twin twin(pins, kernel);
        twin.fast->setFlushSubnormals(mode.flush);
        twin.plain->setFlushSubnormals(mode.flush);
        twin.setParameter(varnel::kBandwidth, 0.0f);
        std::vector<float> loud = wanderingNoise(random, 2048);
        for (float& v : loud) v = std::copysign(1.0f, v);
        ASSERT_TRUE(twin.process(loud.data(), loud.data(), 2048, where));
        const std::vector<float> silence(256, 0.0f);
        bool sawSubnormal = false;
        for (int k = 0; k < 600; ++k) {
          ASSERT_TRUE(twin.process(silence.data(), silence.data(), 256, where));
          for (int c = 0; c < 2; ++c)
            for (int i = 0; i < Lattice2::kNumBands; ++i) {
              const qvsp_filter_moog_bandpass& band = twin.fast->band(c, i);
              for (float state : {band.y1, band.y2})
                sawSubnormal |= std::fpclassify(state) == FP_SUBNORMAL;
            }
        }
        EXPECT_EQ(sawSubnormal, !mode.flush) << where;
        EXPECT_TRUE(twin.sameFilters()) << where;
      }
    }
  }
}

// The fast effect switches between plain and fast and between kernels at
// random block boundaries; the plain one never does.
TEST(FastPath, SwitchingPathsBetweenBlocksChangesNothing) {
  std::mt19937 random(3);
  Twin twin(kStereo, SimdFilterBank::Kernel::kSse2);
  const std::vector<float> left = wanderingNoise(random, 20000);
  const std::vector<float> right = wanderingNoise(random, 20000);
  const auto available = kernels();
  for (int start = 0; start < 20000;) {
    const int n = std::min(1 + static_cast<int>(random() % 100), 20000 - start);
    twin.fast->setFastPath(random() % 3 != 0);
    twin.fast->setFastKernel(available[random() % available.size()]);
    ASSERT_TRUE(twin.process(&left[start], &right[start], n, "frame " + std::to_string(start)));
    randomChange(twin, random);
    start += n;
  }
  EXPECT_TRUE(twin.sameFilters());
}

// Hosts may process in place, and buffers may share memory in stranger ways:
// the right input may be the left output (the right channel then reads the
// left result of the same frame), or buffers may overlap at an offset. All
// buffers live in one pool here, at the offsets of each case.
TEST(FastPath, MatchesPlainWithSharedBuffers) {
  const struct {
    const char* name;
    int in0, in1, out0, out1;
  } cases[] = {
      {"apart", 0, 5000, 10000, 15000},
      {"in place", 0, 5000, 0, 5000},
      {"swapped", 0, 5000, 5000, 0},
      {"left output is right input", 0, 5000, 5000, 15000},
      {"output one frame after its input", 0, 5000, 1, 5001},
      {"output one frame before its input", 1, 5001, 0, 5000},
      {"one output buffer", 0, 5000, 10000, 10000},
      {"outputs one frame apart", 0, 5000, 10000, 10001},
  };
  for (auto kernel : kernels())
    for (const auto& c : cases) {
      std::mt19937 random(17);
      const std::vector<float> start = wanderingNoise(random, 20000);
      std::vector<float> pools[2] = {start, start};
      for (int k = 0; k < 2; ++k) {
        auto effect = makeEffect();
        effect->setFastPath(k == 0);
        effect->setFastKernel(kernel);
        float* pool = pools[k].data();
        for (int at = 0; at < 4096; at += 100) {
          float* in[2] = {pool + c.in0 + at, pool + c.in1 + at};
          float* out[2] = {pool + c.out0 + at, pool + c.out1 + at};
          effect->processReplacing(in, out, std::min(100, 4096 - at));
        }
      }
      EXPECT_EQ(std::memcmp(pools[0].data(), pools[1].data(), pools[0].size() * sizeof(float)), 0)
          << nameOf(kernel) << ", " << c.name;
    }
}

// A smoother decaying towards a target of zero flushes its value to +0 once
// it would turn subnormal. No parameter of the effect has a working value of
// zero, so this drives filter chains directly: every kernel against the SSE2
// one, whose smoothers step one at a time through qvsp_smoother::step.
TEST(FastPath, KernelsMatchWhileSmoothersDecayToZero) {
  struct Bank {
    Bank() {
      for (auto& s : smoothers) {
        s.init();
        s.value = 1.0f;
        s.set(QVSP_SMOOTHER_TARGET, 0.0f);
      }
    }
    FilterChain chain() {
      return {{bands[0], bands[1]},
              {&lowPass[0], &lowPass[1]},
              {&highPass[0], &highPass[1]},
              smoothers};
    }
    qvsp_filter_moog_bandpass bands[2][Lattice2::kNumBands];
    qvsp_filter_butterworth_fourth_order_low_pass lowPass[2];
    qvsp_filter_butterworth_fourth_order_high_pass highPass[2];
    qvsp_smoother smoothers[Lattice2::kNumParams];
  };
  std::mt19937 random(23);
  std::vector<float> left = wanderingNoise(random, 256);
  std::vector<float> right = wanderingNoise(random, 256);
  for (auto kernel : kernels()) {
    if (kernel == SimdFilterBank::Kernel::kSse2) continue;
    auto reference = std::make_unique<Bank>();
    auto tested = std::make_unique<Bank>();
    std::vector<float> out[2][2];  // [bank][channel]
    for (auto& bank : out)
      for (auto& channel : bank) channel.resize(256);
    // From 1 to below the smallest normal float takes about 4000 sub-blocks.
    for (int call = 0; call < 400; ++call) {
      float* in[2] = {left.data(), right.data()};
      float* refOut[2] = {out[0][0].data(), out[0][1].data()};
      float* testedOut[2] = {out[1][0].data(), out[1][1].data()};
      SimdFilterBank::process(SimdFilterBank::Kernel::kSse2, reference->chain(),
                              SimdFilterBank::Path::kStereo, in, refOut, 256);
      SimdFilterBank::process(kernel, tested->chain(), SimdFilterBank::Path::kStereo, in, testedOut,
                              256);
      ASSERT_EQ(std::memcmp(out[0][0].data(), out[1][0].data(), 256 * sizeof(float)), 0)
          << nameOf(kernel) << ", call " << call;
      ASSERT_EQ(std::memcmp(out[0][1].data(), out[1][1].data(), 256 * sizeof(float)), 0)
          << nameOf(kernel) << ", call " << call;
      for (int i = 0; i < Lattice2::kNumParams; ++i)
        ASSERT_EQ(
            std::memcmp(&reference->smoothers[i].value, &tested->smoothers[i].value, sizeof(float)),
            0)
            << nameOf(kernel) << ", call " << call << ", smoother " << i;
    }
    EXPECT_EQ(reference->smoothers[0].value, 0.0f) << "the decay did not reach zero";
  }
}
