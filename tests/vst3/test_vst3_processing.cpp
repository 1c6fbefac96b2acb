// SPDX-License-Identifier: ISC
// The VST 3 build sounds exactly like the VST build: the same signal,
// settings and block sizes give the same samples, and every point of every
// parameter queue acts at its own sample offset, as if the VST build had
// rendered the block in the pieces between them with setParameter in between.
// Changes the plug-in makes itself come back to the host as output changes.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "vst3_fixture.h"

namespace varnel::test {
namespace {

struct Point {
  int32_t offset;
  v3_param_id id;
  double value;
};

struct LayoutCase {
  int inputs;
  int outputs;
};

constexpr LayoutCase kLayouts[] = {{2, 2}, {1, 1}, {1, 2}};

// The order the processor applies a block's points in: the earliest head
// of all queues first (queues in the order the points' ids first appear),
// each point no earlier than the one before and no later than the block's
// last frame.
std::vector<Point> applicationOrder(const std::vector<Point>& points, int32_t frames) {
  std::vector<std::vector<Point>> queues;
  for (const Point& p : points) {
    auto q = std::find_if(queues.begin(), queues.end(), [&](auto& q) { return q[0].id == p.id; });
    if (q == queues.end())
      queues.push_back({p});
    else
      q->push_back(p);
  }
  std::vector<Point> order;
  std::vector<size_t> next(queues.size(), 0);
  int32_t done = 0;
  for (;;) {
    int best = -1;
    for (size_t q = 0; q < queues.size(); ++q)
      if (next[q] < queues[q].size() &&
          (best < 0 || queues[q][next[q]].offset < queues[best][next[best]].offset))
        best = static_cast<int>(q);
    if (best < 0) return order;
    Point p = queues[best][next[best]++];
    p.offset = std::max(std::min(p.offset, frames - 1), done);
    done = p.offset;
    order.push_back(p);
  }
}

// Renders `frames` through both builds in blocks of `block`; the points of
// block b arrive as parameter queues, and as changes between the pieces of
// the VST build's render.
void compareBuilds(const LayoutCase& layout, double rate, size_t frames, int32_t block,
                   const std::vector<std::vector<Point>>& pointsPerBlock, int program = -1) {
  auto vst3 = makeVst3();
  auto vst = makeVst(static_cast<float>(rate), layout.inputs, layout.outputs);
  ASSERT_TRUE(vst3->setLayout(layout.inputs, layout.outputs));
  ASSERT_TRUE(vst3->start(rate, 4096));
  if (program >= 0) {
    host::Vst3ParamChanges choose;
    choose.add(vst3::kProgramParamId, 0, program / 11.0);
    ASSERT_EQ(vst3->process(nullptr, 0, nullptr, 0, 0, &choose), V3_OK);
    vst->setProgram(program);
  }
  Audio input = signalAudio(frames);
  Audio vst3Out(frames, 2);
  std::vector<VstChange> vstChanges;
  size_t blockIndex = 0;
  for (size_t start = 0; start < frames; start += static_cast<size_t>(block), ++blockIndex) {
    const auto n =
        static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), frames - start));
    const std::vector<Point>& points = eventsOfBlock(pointsPerBlock, blockIndex);
    host::Vst3ParamChanges changes;
    for (const Point& p : points) changes.add(p.id, p.offset, p.value);
    float* ins[2] = {input.at(0, start), input.at(1, start)};
    float* outs[2] = {vst3Out.at(0, start), vst3Out.at(1, start)};
    ASSERT_EQ(vst3->process(ins, layout.inputs, outs, layout.outputs, n, &changes), V3_OK);

    for (const Point& p : applicationOrder(points, n)) {
      const size_t at = start + static_cast<size_t>(p.offset);
      vstChanges.push_back(
          p.id == vst3::kProgramParamId
              ? VstChange::program(at, static_cast<int>(p.value * 11.0 + 0.5))
              : VstChange::parameter(at, static_cast<int>(p.id), static_cast<float>(p.value)));
    }
  }
  const Channels vstOut = renderVstReference(*vst, input.channels, {block}, vstChanges);
  for (int c = 0; c < layout.outputs; ++c) {
    ASSERT_EQ(vst3Out.channels[c], vstOut[c]) << "channel " << c;
  }
  EXPECT_NE(vst3Out.channels[0], input.channels[0]) << "the effect changed nothing";
}

TEST(Vst3Processing, BitIdenticalToTheVstBuildForEveryLayoutAndBlockSize) {
  for (const LayoutCase& layout : kLayouts)
    for (int32_t block : {1, 15, 16, 17, 64, 512, 4096})
      for (double rate : {44100.0, 96000.0}) {
        SCOPED_TRACE(testing::Message() << "layout " << layout.inputs << "x" << layout.outputs
                                        << " block " << block << " rate " << rate);
        compareBuilds(layout, rate, 6000, block, {}, 3);
      }
}

TEST(Vst3Processing, QueuePointsActAtTheirOwnSampleOffsets) {
  // Offsets on and off the effect's 16-frame sub-block grid, several points
  // of one queue and of several queues in one block, a program change
  // mid-block, and block sizes that cut the grid differently.
  const std::vector<std::vector<Point>> points = {
      {{0, 15, 0.9}},
      {{5, 1, 0.2}, {16, 2, 0.3}, {100, 14, 0.1}, {300, 1, 0.7}, {511, 16, 0.8}},
      {},
      {{37, 0, 0.0}, {37, 13, 1.0}, {200, vst3::kProgramParamId, 7 / 11.0}},
      {{3, 7, 0.5}, {250, 7, 0.1}, {260, 7, 0.9}},
  };
  for (const LayoutCase& layout : kLayouts)
    for (int32_t block : {512, 300}) {
      SCOPED_TRACE(testing::Message()
                   << "layout " << layout.inputs << "x" << layout.outputs << " block " << block);
      compareBuilds(layout, 44100.0, 4000, block, points);
    }
}

TEST(Vst3Processing, PointsOutOfOrderOrOutsideTheBlockAreClamped) {
  const std::vector<std::vector<Point>> points = {
      {{300, 15, 0.9}, {20, 15, 0.2}, {100000, 16, 0.7}, {INT32_MAX, 14, 0.2}, {-50, 3, 0.4}},
      {{511, 2, 0.4}, {512, 3, 0.6}, {10, 5, 1.5}, {11, 6, -2.0}},
  };
  compareBuilds(kLayouts[0], 44100.0, 2048, 512, points);
}

TEST(Vst3Processing, IgnoresUnknownIdsAndValuesThatAreNotNumbers) {
  auto plugin = makeVst3();
  ASSERT_TRUE(plugin->start(44100.0, 64));
  host::Vst3ParamChanges changes;
  changes.add(3, 0, std::nan("")).add(999, 0, 0.5).add(UINT32_MAX, 0, 0.5).add(4, 0, 0.125);
  const double before = plugin->parameterValue(3);
  ASSERT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, &changes), V3_OK);
  EXPECT_EQ(plugin->parameterValue(3), before);
  EXPECT_FLOAT_EQ(static_cast<float>(plugin->parameterValue(4)), 0.125f);
}

// Hosts do not read the other parameters again after a program change: the
// processor reports them as output changes at the change's offset.
TEST(Vst3Processing, ProgramChangeReportsTheNewValuesAsOutputChanges) {
  auto plugin = makeVst3();
  auto vst = makeVst();
  ASSERT_TRUE(plugin->start(44100.0, 512));
  std::vector<float> l(512), r(512);
  float* io[2] = {l.data(), r.data()};
  host::Vst3ParamChanges changes, out;
  changes.add(vst3::kProgramParamId, 100, 4 / 11.0);
  ASSERT_EQ(plugin->process(io, 2, io, 2, 512, &changes, &out), V3_OK);
  vst->setProgram(4);
  int changed = 0;
  for (int i = 0; i < 17; ++i) {
    double value = -1.0;
    const auto* queue = out.find(static_cast<v3_param_id>(i));
    if (!queue) continue;  // the same in programs 0 and 4
    ++changed;
    ASSERT_TRUE(out.lastValue(static_cast<v3_param_id>(i), &value));
    EXPECT_FLOAT_EQ(static_cast<float>(value), vst->getParameter(i)) << i;
    EXPECT_EQ(queue->points[0].offset, 100);
  }
  EXPECT_GT(changed, 3);
  EXPECT_FLOAT_EQ(static_cast<float>(plugin->parameterValue(vst3::kProgramParamId)), 4 / 11.0f);
  // The host's own change is not echoed, and nothing is reported twice.
  EXPECT_EQ(out.find(vst3::kProgramParamId), nullptr);
  host::Vst3ParamChanges next;
  ASSERT_EQ(plugin->process(io, 2, io, 2, 512, nullptr, &next), V3_OK);
  EXPECT_EQ(next.queueCount(), 0);
}

// MIDI controllers arrive through IMidiMapping as parameter points; a
// learned controller moves its parameter, and the move is reported.
// Renders the test signal through a started instance in blocks of 512.
Audio renderSignal(host::Vst3Instance& plugin, size_t frames) {
  Audio input = signalAudio(frames), output(frames, 2);
  for (size_t start = 0; start < frames; start += 512) {
    const auto n = static_cast<int32_t>(std::min<size_t>(512, frames - start));
    float* ins[2] = {input.at(0, start), input.at(1, start)};
    float* outs[2] = {output.at(0, start), output.at(1, start)};
    EXPECT_EQ(plugin.process(ins, 2, outs, 2, n), V3_OK);
  }
  return output;
}

// A host that deactivates and activates again hears what a new instance
// with the same values plays, fade-in included: nothing of the past.
TEST(Vst3Processing, ReactivationSoundsAsANewInstanceWithTheSameValues) {
  auto prepared = [] {
    auto plugin = makeVst3(linkedModule());
    adapterOf(*plugin).effect().selectProgram(5);
    adapterOf(*plugin).effect().setValue(13, 0.3f);
    EXPECT_TRUE(plugin->start(48000.0, 512));
    return plugin;
  };
  auto fresh = prepared();
  const Audio expected = renderSignal(*fresh, 6000);

  auto used = prepared();
  renderSignal(*used, 6001);  // an odd count: the cascades' offsets flip each sample
  used->stop();
  ASSERT_TRUE(used->start(48000.0, 512));
  EXPECT_EQ(renderSignal(*used, 6000), expected);
  EXPECT_NE(renderSignal(*used, 6000), expected) << "without it the past is heard";
}

TEST(Vst3Midi, MappedControllersCompleteLearnAndMoveTheParameter) {
  auto plugin = makeVst3(linkedModule());
  void* object = nullptr;
  v3_component** c = plugin->component();
  ASSERT_EQ(unknownOf(c).query_interface(c, v3_midi_mapping_iid, &object), V3_OK);
  auto** mapping = static_cast<v3_midi_mapping**>(object);
  v3_param_id cc74 = 0, id = 0;
  ASSERT_EQ(methodsOf(mapping).get_midi_controller_assignment(mapping, 0, 3, 74, &cc74), V3_OK);
  ASSERT_EQ(methodsOf(mapping).get_midi_controller_assignment(mapping, 0, 0, 74, &id), V3_OK);
  EXPECT_EQ(id, cc74) << "every channel maps alike";
  // Other buses, channels and the pseudo controllers are not mapped.
  EXPECT_NE(methodsOf(mapping).get_midi_controller_assignment(mapping, 1, 0, 74, &id), V3_OK);
  EXPECT_NE(methodsOf(mapping).get_midi_controller_assignment(mapping, 0, 16, 74, &id), V3_OK);
  EXPECT_NE(methodsOf(mapping).get_midi_controller_assignment(mapping, 0, 0, 128, &id), V3_OK);
  EXPECT_NE(methodsOf(mapping).get_midi_controller_assignment(mapping, 0, 0, -1, &id), V3_OK);
  EXPECT_NE(methodsOf(mapping).get_midi_controller_assignment(mapping, 0, 0, 1, nullptr), V3_OK);
  unknownOf(mapping).unref(mapping);

  ASSERT_TRUE(plugin->start(44100.0, 64));
  vst3::VarnelVst3& adapter = adapterOf(*plugin);
  adapter.toggleLearn(5);
  host::Vst3ParamChanges changes, out;
  // Bound on the second message of the same controller.
  changes.add(cc74, 0, 10 / 127.0).add(cc74, 5, 20 / 127.0);
  ASSERT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, &changes, &out), V3_OK);
  EXPECT_EQ(adapter.effect().controller(5), 74);
  // The binding is a change of the session, told on the UI thread.
  adapter.reportLearnedBindings();
  EXPECT_EQ(plugin->handler().dirty.load(), 1);
  changes.clear();
  out.clear();
  changes.add(cc74, 0, 32 / 127.0);
  ASSERT_EQ(plugin->process(nullptr, 0, nullptr, 0, 0, &changes, &out), V3_OK);
  EXPECT_FLOAT_EQ(static_cast<float>(plugin->parameterValue(5)), 32 / 127.0f);
  double reported = 0.0;
  ASSERT_TRUE(out.lastValue(5, &reported));
  EXPECT_FLOAT_EQ(static_cast<float>(reported), 32 / 127.0f);
}

}  // namespace
}  // namespace varnel::test
