// SPDX-License-Identifier: ISC
// The controller/processor hand-off of the VST 3 build under two threads, as
// a host runs it: the audio thread processes blocks with parameter points,
// program changes and mapped controllers (learning completes among them)
// while the UI thread moves knobs through the editor's calls, toggles
// learning, reads values and texts, and saves and loads state. Run under
// ThreadSanitizer (label "threads"); here it also checks that the UI
// thread's edits reached the host in order and the state stayed loadable.
#include <atomic>
#include <thread>

#include "vst3_fixture.h"

namespace varnel::test {
namespace {

TEST(Vst3Threads, EditorAndStateOnTheUiThreadWhileAudioRuns) {
  auto plugin = makeVst3(linkedModule());
  vst3::VarnelVst3& adapter = adapterOf(*plugin);
  std::vector<uint8_t> state;
  ASSERT_TRUE(plugin->saveState(&state));
  ASSERT_TRUE(plugin->start(44100.0, 256));

  constexpr int kGestures = 300;
  std::atomic<bool> uiDone{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    Audio in = signalAudio(256), out(256, 2);
    float* ins[2] = {in.at(0, 0), in.at(1, 0)};
    float* outs[2] = {out.at(0, 0), out.at(1, 0)};
    host::Vst3ParamChanges changes, reported;
    for (int block = 0; !uiDone.load() || block < 50; ++block) {
      changes.clear();
      reported.clear();
      changes.add(static_cast<v3_param_id>(block % 17), block % 200, (block % 10) / 10.0);
      if (block % 37 == 0) changes.add(vst3::kProgramParamId, 100, (block / 37 % 12) / 11.0);
      changes.add(vst3::kMidiControllerParamBase + 30, 10, (block % 128) / 127.0);
      EXPECT_EQ(plugin->process(ins, 2, outs, 2, 256, &changes, &reported), V3_OK);
      blocks.fetch_add(1);
    }
  });

  for (int g = 0; g < kGestures; ++g) {
    const int index = g % 17;
    adapter.beginGesture(index);
    adapter.changeParameter(index, (g % 7) / 7.0f);
    adapter.endGesture(index);
    if (g % 50 == 0) adapter.toggleLearn(g % 17);
    plugin->parameterText(static_cast<v3_param_id>(index), 0.5);
    plugin->parameterValue(static_cast<v3_param_id>(index));
    plugin->parameterValue(vst3::kProgramParamId);
    adapter.reportLearnedBindings();
    if (g % 60 == 0) {
      std::vector<uint8_t> now;
      ASSERT_TRUE(plugin->saveState(&now));
      EXPECT_EQ(plugin->loadState(g % 120 == 0 ? state : now), V3_OK);
    }
  }
  uiDone.store(true);
  audio.join();
  EXPECT_GE(blocks.load(), 50);

  // Every gesture reached the host whole, in order, from the UI thread.
  const auto edits = plugin->handler().edits();
  ASSERT_EQ(edits.size(), 3u * kGestures);
  for (size_t i = 0; i < edits.size(); i += 3) {
    EXPECT_EQ(edits[i].kind, host::Vst3Edit::kBegin);
    EXPECT_EQ(edits[i + 1].kind, host::Vst3Edit::kPerform);
    EXPECT_EQ(edits[i + 2].kind, host::Vst3Edit::kEnd);
  }
  std::vector<uint8_t> last;
  ASSERT_TRUE(plugin->saveState(&last));
  auto other = makeVst3(linkedModule());
  EXPECT_EQ(other->loadState(last), V3_OK);
}

}  // namespace
}  // namespace varnel::test
