// SPDX-License-Identifier: ISC
// The effect driven as the LV2 and CLAP adapters drive it: constructed
// without a host callback and reached only through its C++ operations, never
// the dispatcher. It must sound exactly like varnel.so driven by a VST host
// with the same settings, and report parameter moves and learn outlines to
// whoever listens in place of the VST editor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "host/plugin_host.h"
#include "plugin/lattice2.h"
#include "plugin/lattice2_view.h"
#include "tests/plugin/host_fixture.h"

namespace {

// Records what the effect reports, as an adapter's listener would.
class RecordingView : public Lattice2View {
 public:
  void setParameter(int index, float value) override { moves.push_back({index, value}); }
  void highlightControl(int index, bool on) override { outlines.push_back({index, on}); }

  std::vector<std::pair<VstInt32, float>> moves;
  std::vector<std::pair<VstInt32, bool>> outlines;
};

std::vector<float> testSignal(int frames, int channel) {
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i)
    s[i] = 0.4f * std::sin(0.013f * static_cast<float>(i) * static_cast<float>(channel + 1)) +
           (i % 997 == 0 ? 0.5f : 0.0f);
  return s;
}

// Blocks of varying size, the same sequence for both runs.
template <typename Process>
void runBlocks(int frames, Process process) {
  static constexpr int kBlocks[] = {512, 16, 17, 1, 100, 64};
  for (int start = 0, n = 0; start < frames; ++n) {
    const int block = std::min(kBlocks[n % 6], frames - start);
    process(start, block);
    start += block;
  }
}

}  // namespace

TEST(WithoutHost, SoundsLikeTheVstBuildAndReportsToItsListener) {
  constexpr int kFrames = 12000;
  constexpr float kRate = 48000.0f;
  constexpr uint8_t kController = 74;
  const std::vector<float> inL = testSignal(kFrames, 0), inR = testSignal(kFrames, 1);

  // The VST build, as a host drives it.
  varnel::host::HostConfig config;
  config.sampleRate = kRate;
  auto vst = varnel::test::loadPlugin(config);
  ASSERT_TRUE(vst);
  vst->setProgram(3);
  vst->setParameter(varnel::kBandwidth, 0.25f);

  // The same effect without a host.
  auto effect = std::make_unique<Lattice2>(nullptr);
  RecordingView view;
  effect->setView(&view);
  effect->setSampleRate(kRate);
  effect->setChannelCounts(2, 2);
  effect->setProgram(3);
  effect->setParameter(varnel::kBandwidth, 0.25f);
  EXPECT_EQ(view.moves.back(), std::make_pair(varnel::kBandwidth, 0.25f));

  // Learn a controller for band 5 in the middle of the run, through MIDI on
  // both sides, then move it.
  std::vector<float> vstL(kFrames), vstR(kFrames), ownL(kFrames), ownR(kFrames);
  int block = 0;
  runBlocks(kFrames, [&](int start, int n) {
    if (block == 5) {
      effect->toggleMidiLearn(5);
      EXPECT_EQ(view.outlines.back(), std::make_pair(5, true));
      effect->controlChange(kController, 1);
      effect->controlChange(kController, 1);
      EXPECT_EQ(view.outlines.back(), std::make_pair(5, false));
      EXPECT_EQ(effect->controllerOf(5), kController);
      // The VST side gets the same binding through its chunk.
      auto chunk = vst->getChunk(false);
      reinterpret_cast<Lattice2Program*>(chunk.data())[3].controllers[5] = kController;
      vst->setChunk(chunk, false);
    }
    if (block == 9) {
      effect->controlChange(kController, 20);
      EXPECT_EQ(view.moves.back(), std::make_pair(5, 20.0f / 127.0f));
      vst->sendMidi({{0xB0, kController, 20}});
    }
    float* in[2] = {const_cast<float*>(inL.data()) + start, const_cast<float*>(inR.data()) + start};
    float* outVst[2] = {vstL.data() + start, vstR.data() + start};
    float* outOwn[2] = {ownL.data() + start, ownR.data() + start};
    vst->processReplacing(in, outVst, n);
    effect->processReplacing(in, outOwn, n);
    ++block;
  });
  EXPECT_EQ(ownL, vstL);
  EXPECT_EQ(ownR, vstR);
  EXPECT_FLOAT_EQ(effect->getParameter(5), 20.0f / 127.0f);

  // State travels as the bank chunk, whichever side made it.
  void* data = nullptr;
  const VstInt32 size = effect->getChunk(&data, false);
  std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  auto restored = std::make_unique<Lattice2>(nullptr);
  ASSERT_EQ(restored->setChunk(bank.data(), size, false), 1);
  restored->setProgram(3);
  EXPECT_EQ(restored->controllerOf(5), kController);
  for (int i = 0; i < Lattice2::kNumParams; ++i)
    EXPECT_EQ(restored->getParameter(i), effect->getParameter(i)) << "parameter " << i;
}

TEST(WithoutHost, MonoPathsFollowTheChannelCounts) {
  constexpr int kFrames = 2000;
  const std::vector<float> in = testSignal(kFrames, 0);
  for (const bool toBoth : {false, true}) {
    varnel::host::HostConfig config;
    config.inputPin1Connected = false;
    config.outputPin1Connected = toBoth;
    auto vst = varnel::test::loadPlugin(config);
    ASSERT_TRUE(vst);
    auto effect = std::make_unique<Lattice2>(nullptr);
    effect->setChannelCounts(1, toBoth ? 2 : 1);

    std::vector<float> vstOut[2], ownOut[2];
    for (auto* out : {vstOut, ownOut}) out[0].assign(kFrames, 9.0f), out[1].assign(kFrames, 9.0f);
    runBlocks(kFrames, [&](int start, int n) {
      float* input[2] = {const_cast<float*>(in.data()) + start, nullptr};
      float* a[2] = {vstOut[0].data() + start, vstOut[1].data() + start};
      float* b[2] = {ownOut[0].data() + start, ownOut[1].data() + start};
      vst->processReplacing(input, a, n);
      effect->processReplacing(input, b, n);
    });
    EXPECT_EQ(ownOut[0], vstOut[0]) << (toBoth ? "mono to both" : "mono");
    EXPECT_EQ(ownOut[1], vstOut[1]) << (toBoth ? "mono to both" : "mono");
  }
}
