// SPDX-License-Identifier: ISC
// The host's bypass: a crossfade between the effect and the input each way,
// the input unchanged once bypassed, and a bank that comes back as a new
// instance's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "effect_fixture.h"

namespace varnel::test {
namespace {

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;
constexpr int kFadeLength = 480;  // 10 ms at 48 kHz
// How far the mix moves each sample, in the effect's own arithmetic.
const float kFadeStep = 1.0f / (kRate * Effect::kBypassFadeSeconds);

std::vector<float> sine(int frames, int channel) {
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i)
    s[i] = 0.5f * std::sin(6.2831853f * (440.0f + 110.0f * channel) * i / kRate);
  return s;
}

std::vector<float> noise(int frames, int channel) {
  std::mt19937 random(7u + channel);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  std::vector<float> s(frames);
  for (float& v : s) v = uniform(random);
  return s;
}

// Renders [from, to) of a stereo signal through `effect`.
void render(Effect& effect, std::vector<float> (&in)[2], std::vector<float> (&out)[2], int from,
            int to) {
  const float* ins[2] = {in[0].data() + from, in[1].data() + from};
  float* outs[2] = {out[0].data() + from, out[1].data() + from};
  effect.process(ins, outs, to - from);
}

struct Toggle {
  int at;  // frame
  bool on;
};

}  // namespace

// Every sample of a render with bypass toggled at many places in a block,
// and on and off again inside one fade: where the effect is heard fully it
// is bit for bit the effect; bypassed, bit for bit the input; in between no
// step is larger than what the effect's and the input's own steps and the
// fade's step allow (out = m * wet + (1 - m) * input, m moving 1/480 a
// sample). `wet` comes from a twin that is never bypassed and restarts when
// the bypassed bank does.
TEST(Bypass, FadesWithoutAClickAndOtherwiseChangesNothing) {
  const struct {
    const char* name;
    std::vector<float> (*signal)(int, int);
  } signals[] = {{"sine", sine}, {"noise", noise}};
  for (const auto& signal : signals)
    for (int position : {0, 1, 15, 16, 17, 100, 255, 256, 257, 511}) {
      const std::string where =
          std::string(signal.name) + ", toggled at " + std::to_string(position) + " in a block";
      const std::vector<Toggle> toggles = {{2 * kBlock + position, true},
                                           {6 * kBlock + position, false},
                                           {10 * kBlock + position, true},
                                           {10 * kBlock + position + 100, false}};
      const int frames = 14 * kBlock;
      std::vector<float> in[2] = {signal.signal(frames, 0), signal.signal(frames, 1)};
      std::vector<float> out[2], wet[2];
      for (int c = 0; c < 2; ++c) out[c] = wet[c] = std::vector<float>(frames);
      auto subject = makeEffect({.sampleRate = kRate});
      auto twin = makeEffect({.sampleRate = kRate});
      std::vector<bool> bypassed(frames, false);

      // Blocks split where a toggle falls, as the adapters split them.
      bool on = false;
      int done = 0;
      size_t next = 0;
      for (int block = 0; block < frames; block += kBlock) {
        for (; next < toggles.size() && toggles[next].at < block + kBlock; ++next) {
          render(*subject, in, out, done, toggles[next].at);
          render(*twin, in, wet, done, toggles[next].at);
          done = toggles[next].at;
          std::fill(bypassed.begin() + done, bypassed.end(), toggles[next].on);
          // Switched back on after the fade ended: the bank restarts.
          if (on && !toggles[next].on && done - toggles[next - 1].at >= kFadeLength) twin->reset();
          on = toggles[next].on;
          subject->setBypass(on);
        }
        render(*subject, in, out, done, block + kBlock);
        render(*twin, in, wet, done, block + kBlock);
        done = block + kBlock;
      }

      float mix = 1.0f;
      for (int n = 0; n < frames; ++n) {
        mix = bypassed[n] ? std::max(0.0f, mix - kFadeStep) : std::min(1.0f, mix + kFadeStep);
        for (int c = 0; c < 2; ++c) {
          const float o = out[c][n], w = wet[c][n], d = in[c][n];
          if (mix == 1.0f) {
            ASSERT_EQ(o, w) << where << ", frame " << n;
          }
          if (mix == 0.0f) {
            ASSERT_EQ(o, d) << where << ", frame " << n;
          }
          if (n == 0) continue;
          const float allowed =
              std::max(std::fabs(w - wet[c][n - 1]), std::fabs(d - in[c][n - 1])) +
              std::fabs(wet[c][n - 1] - in[c][n - 1]) * kFadeStep + 1e-6f;
          ASSERT_LE(std::fabs(o - out[c][n - 1]), allowed) << where << ", frame " << n;
        }
      }
    }
}

// Once bypassed the input passes unchanged, whatever the layout and in
// place too.
TEST(Bypass, PassesTheInputUnchangedInEveryLayout) {
  const struct {
    int inputs, outputs;
    bool inPlace;
  } cases[] = {{2, 2, false}, {2, 2, true}, {1, 1, false}, {1, 1, true}, {1, 2, false}};
  for (const auto& c : cases) {
    auto effect = makeEffect({.sampleRate = kRate, .inputs = c.inputs, .outputs = c.outputs});
    effect->setBypass(true);
    const std::vector<float> in[2] = {noise(kBlock, 0), noise(kBlock, 1)};
    std::vector<float> buffers[2], out[2];
    for (int block = 0; block < 4; ++block) {  // the last one past the fade
      buffers[0] = in[0];
      buffers[1] = in[1];
      for (auto& o : out) o.assign(kBlock, 0.0f);
      std::vector<float>(&target)[2] = c.inPlace ? buffers : out;
      const float* ins[2] = {buffers[0].data(), buffers[1].data()};
      float* outs[2] = {target[0].data(), target[1].data()};
      effect->process(ins, outs, kBlock);
    }
    const std::vector<float>(&result)[2] = c.inPlace ? buffers : out;
    for (int ch = 0; ch < c.outputs; ++ch)
      EXPECT_EQ(result[ch], in[ch < c.inputs ? ch : 0])
          << c.inputs << " in, " << c.outputs << " out" << (c.inPlace ? ", in place" : "");
  }
}

// After a bypass the bank comes back as a new instance's: once the fade in
// is over, bit for bit what a new instance plays from that moment.
TEST(Bypass, TheBankComesBackAsANewInstance) {
  auto effect = makeEffect({.sampleRate = kRate});
  effect->selectProgram(5);
  const int frames = 8 * kBlock;
  std::vector<float> in[2] = {noise(frames, 0), noise(frames, 1)};
  std::vector<float> out[2] = {std::vector<float>(frames), std::vector<float>(frames)};
  render(*effect, in, out, 0, 2 * kBlock);
  effect->setBypass(true);
  render(*effect, in, out, 2 * kBlock, 4 * kBlock);
  effect->setBypass(false);
  for (int block = 4 * kBlock; block < frames; block += kBlock)
    render(*effect, in, out, block, block + kBlock);

  auto fresh = makeEffect({.sampleRate = kRate});
  fresh->selectProgram(5);
  std::vector<float> expected[2] = {std::vector<float>(frames), std::vector<float>(frames)};
  for (int block = 4 * kBlock; block < frames; block += kBlock)
    render(*fresh, in, expected, block, block + kBlock);
  for (int c = 0; c < 2; ++c)
    EXPECT_TRUE(std::equal(out[c].begin() + 4 * kBlock + kFadeLength, out[c].end(),
                           expected[c].begin() + 4 * kBlock + kFadeLength))
        << "channel " << c;
}

}  // namespace varnel::test
