// SPDX-License-Identifier: ISC
// The CLAP build sounds exactly like the VST build: the same signal, settings
// and block sizes give the same samples, and a parameter event acts at its
// own sample offset, as if the VST build had rendered the block in the
// pieces between the events with setParameter in between.
#include <algorithm>
#include <vector>

#include "clap_fixture.h"

namespace varnel::test {
namespace {

struct Change {
  uint32_t time;
  clap_id id;
  double value;
};

struct LayoutCase {
  clap_id layout;
  int inputs;
  int outputs;
};

constexpr LayoutCase kLayouts[] = {{0, 2, 2}, {1, 1, 1}, {2, 1, 2}};

// Renders `frames` through both builds in blocks of `block`; the changes of
// block b arrive as CLAP events at their offsets, and as changes between
// the pieces of the VST build's render.
void compareBuilds(const LayoutCase& layout, float rate, size_t frames, uint32_t block,
                   const std::vector<std::vector<Change>>& changesPerBlock, int program = -1) {
  auto clap = makeClap();
  auto vst = makeVst(rate, layout.inputs, layout.outputs);
  const auto* config = clap->extension<clap_plugin_audio_ports_config_t>(kClapExtAudioPortsConfig);
  ASSERT_TRUE(config->select(clap->plugin(), layout.layout));
  if (program >= 0) {
    host::ClapEventList choose;
    choose.paramValue(0, clap::kProgramParamId, program);
    clap->flush(&choose);
    vst->setProgram(program);
  }
  ASSERT_TRUE(clap->activate(rate, 1, 4096));
  ASSERT_TRUE(clap->startProcessing());

  const Audio in = signalAudio(frames, 2);
  Audio clapOut(frames, 2);
  Audio input = in;
  std::vector<VstChange> vstChanges;
  size_t blockIndex = 0;
  for (size_t start = 0; start < frames; start += block, ++blockIndex) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(block, frames - start));
    const std::vector<Change>& changes = eventsOfBlock(changesPerBlock, blockIndex);
    host::ClapEventList events;
    for (const Change& c : changes) events.paramValue(c.time, c.id, c.value);
    float* ins[2] = {input.at(0, start), input.at(1, start)};
    float* outs[2] = {clapOut.at(0, start), clapOut.at(1, start)};
    ASSERT_EQ(clap->process(ins, static_cast<uint32_t>(layout.inputs), outs,
                            static_cast<uint32_t>(layout.outputs), n, &events),
              CLAP_PROCESS_CONTINUE);

    // Events past the block act at its last frame, events earlier than the
    // one before act with it.
    uint32_t at = 0;
    for (const Change& c : changes) {
      at = std::max(at, std::min(c.time, n - 1));
      vstChanges.push_back(c.id == clap::kProgramParamId
                               ? VstChange::program(start + at, static_cast<int>(c.value))
                               : VstChange::parameter(start + at, static_cast<int>(c.id),
                                                      static_cast<float>(c.value)));
    }
  }
  const Channels vstOut =
      renderVstReference(*vst, in.channels, {static_cast<int>(block)}, vstChanges);
  for (int c = 0; c < layout.outputs; ++c) {
    ASSERT_EQ(clapOut.channels[c], vstOut[c]) << "channel " << c;
  }
  // Not trivially equal: the effect changed the signal.
  EXPECT_NE(clapOut.channels[0], in.channels[0]);
}

TEST(ClapProcessing, BitIdenticalToTheVstBuildForEveryLayoutAndBlockSize) {
  for (const LayoutCase& layout : kLayouts)
    for (uint32_t block : {1u, 15u, 16u, 17u, 64u, 512u, 4096u})
      for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(testing::Message()
                     << "layout " << layout.layout << " block " << block << " rate " << rate);
        compareBuilds(layout, rate, 6000, block, {}, 3);
      }
}

TEST(ClapProcessing, EventsActAtTheirOwnSampleOffsets) {
  // Offsets on and off the effect's 16-frame sub-block grid, several events
  // in one block, a program change mid-block, and block sizes that cut the
  // grid differently.
  const std::vector<std::vector<Change>> changes = {
      {{0, 15, 0.9}},
      {{5, 1, 0.2}, {16, 2, 0.3}, {100, 14, 0.1}, {511, 16, 0.8}},
      {},
      {{37, 0, 0.0}, {37, 13, 1.0}, {200, clap::kProgramParamId, 7}},
      {{3, 7, 0.5}},
  };
  for (const LayoutCase& layout : kLayouts)
    for (uint32_t block : {512u, 300u}) {
      SCOPED_TRACE(testing::Message() << "layout " << layout.layout << " block " << block);
      compareBuilds(layout, 44100.0f, 4000, block, changes);
    }
}

TEST(ClapProcessing, EventsOutOfOrderOrPastTheBlockAreClamped) {
  const std::vector<std::vector<Change>> changes = {
      {{300, 15, 0.9}, {20, 1, 0.2}, {100000, 16, 0.7}, {UINT32_MAX, 14, 0.2}},
      {{511, 2, 0.4}, {512, 3, 0.6}},
  };
  compareBuilds(kLayouts[0], 44100.0f, 2048, 512, changes);
}

// Renders the test signal through an active, processing instance in blocks
// of 512.
Audio renderSignal(host::ClapInstance& clap, size_t frames) {
  Audio input = signalAudio(frames, 2), output(frames, 2);
  for (size_t start = 0; start < frames; start += 512) {
    const auto n = static_cast<uint32_t>(std::min<size_t>(512, frames - start));
    float* ins[2] = {input.at(0, start), input.at(1, start)};
    float* outs[2] = {output.at(0, start), output.at(1, start)};
    EXPECT_EQ(clap.process(ins, 2, outs, 2, n), CLAP_PROCESS_CONTINUE);
  }
  return output;
}

// After a reset, and after the host deactivates and activates again, what
// plays next does not depend on what played before: the same as a new
// instance with the same values, fade-in included.
TEST(ClapProcessing, ResetAndReactivationSoundAsANewInstanceWithTheSameValues) {
  host::ClapEventList settings;
  settings.paramValue(0, clap::kProgramParamId, 5).paramValue(0, 13, 0.3).paramValue(0, 16, 0.7);
  auto prepared = [&] {
    auto clap = makeClap();
    clap->flush(&settings);
    EXPECT_TRUE(clap->activate(48000.0));
    EXPECT_TRUE(clap->startProcessing());
    return clap;
  };
  auto fresh = prepared();
  const Audio expected = renderSignal(*fresh, 6000);

  const struct {
    const char* name;
    void (*startAgain)(host::ClapInstance&);
  } cases[] = {
      {"reset", [](host::ClapInstance& c) { c.plugin()->reset(c.plugin()); }},
      {"deactivate and activate",
       [](host::ClapInstance& c) {
         c.stopProcessing();
         c.deactivate();
         EXPECT_TRUE(c.activate(48000.0));
         EXPECT_TRUE(c.startProcessing());
       }},
  };
  for (const auto& c : cases) {
    auto used = prepared();
    renderSignal(*used, 6001);  // an odd count: the cascades' offsets flip each sample
    c.startAgain(*used);
    EXPECT_EQ(renderSignal(*used, 6000), expected) << c.name;
    EXPECT_NE(renderSignal(*used, 6000), expected) << c.name << ": without it the past is heard";
  }
}

TEST(ClapProcessing, InPlaceBuffersGiveTheSameOutput) {
  auto separate = makeClap();
  auto inPlace = makeClap();
  for (auto* c : {separate.get(), inPlace.get()}) {
    ASSERT_TRUE(c->activate(48000.0));
    ASSERT_TRUE(c->startProcessing());
  }
  Audio in = signalAudio(2048, 2), out(2048, 2);
  Audio shared = in;
  for (size_t start = 0; start < 2048; start += 256) {
    float* ins[2] = {in.at(0, start), in.at(1, start)};
    float* outs[2] = {out.at(0, start), out.at(1, start)};
    separate->process(ins, 2, outs, 2, 256);
    float* both[2] = {shared.at(0, start), shared.at(1, start)};
    inPlace->process(both, 2, both, 2, 256);
  }
  EXPECT_EQ(shared, out);
}

}  // namespace
}  // namespace varnel::test
