// SPDX-License-Identifier: ISC
// The LV2 plug-in's run() under the same guard as the VST audio calls: no
// allocation, release, lock or system call, whatever the host changed
// between two blocks (ports, state, presets) and whatever arrived on the
// control port (MIDI, learn requests, the UI asking for everything or
// choosing and renaming programs), while reports fill the notify port and
// while it asks the host (Ardour's queue_draw) for a new inline picture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/lv2_host.h"
#include "realtime_guard.h"

namespace realtime = varnel::realtime;
using varnel::lv2test::Instance;
using varnel::lv2test::SavedState;

namespace {

// One step of the host's life: what it changes between blocks, then the
// events and the block size of the run.
struct Step {
  const char* what;
  void (*between)(Instance&, const SavedState& session);
  void (*events)(Instance&);
  uint32_t frames;
};

SavedState programOnly(Instance& lv2, int32_t program) {
  SavedState state;
  state[lv2.urids.map(varnel::lv2::kProgramKey)] = {
      lv2.urids.map(LV2_ATOM__Int),
      {reinterpret_cast<uint8_t*>(&program), reinterpret_cast<uint8_t*>(&program) + 4}};
  return state;
}

const Step kSteps[] = {
    {"first block applies every port", [](Instance&, const SavedState&) {}, [](Instance&) {}, 512},
    {"ports moved",
     [](Instance& l, const SavedState&) {
       l.controls[3] = -20.0f;
       l.controls[14] = 0.1f;
     },
     [](Instance&) {}, 17},
    {"learn requested and completed", [](Instance&, const SavedState&) {},
     [](Instance& l) {
       l.learn(5);
       l.controlChange(21, 1);
       l.controlChange(21, 2, 4);
     },
     64},
    {"learned controller moves", [](Instance&, const SavedState&) {},
     [](Instance& l) { l.controlChange(21, 100); }, 1},
    {"the UI asks for everything", [](Instance&, const SavedState&) {},
     [](Instance& l) { l.askForEverything(); }, 256},
    {"the UI chooses a program, renames it and asks for the list",
     [](Instance&, const SavedState&) {},
     [](Instance& l) {
       l.programMessage(varnel::lv2::kSelectProgramType, 4);
       l.programMessage(varnel::lv2::kRenameProgramType, 4, "Renamed");
       l.programMessage(varnel::lv2::kGetProgramsType, -1);
     },
     128},
    {"session state restored",
     [](Instance& l, const SavedState& session) {
       EXPECT_EQ(l.restore(session), LV2_STATE_SUCCESS);
     },
     [](Instance& l) { l.controlChange(21, 3); }, 100},
    {"preset restored, its ports applied",
     [](Instance& l, const SavedState&) {
       EXPECT_EQ(l.restore(programOnly(l, 9)), LV2_STATE_SUCCESS);
       l.controls[0] = -64.0f;
     },
     [](Instance&) {}, 333},
    {"bypassed through lv2:enabled", [](Instance& l, const SavedState&) { l.enabled = 0.0f; },
     [](Instance&) {}, 1024},
    {"enabled again: the bank restarts", [](Instance& l, const SavedState&) { l.enabled = 1.0f; },
     [](Instance&) {}, 600},
    {"other MIDI and learning cancelled", [](Instance&, const SavedState&) {},
     [](Instance& l) {
       const uint8_t noteOn[3] = {0x90, 60, 100};
       l.midi(noteOn, 3);
       l.learn(7);
       l.learn(7);
     },
     4096},
};

}  // namespace

TEST(RealtimeGuardLv2, RunNeitherAllocatesNorLocksNorCallsTheSystem) {
  varnel::lv2test::Library library(VARNEL_LV2_PATH);
  for (const char* uri : {varnel::lv2::kStereoUri, varnel::lv2::kMonoUri}) {
    const int channels = std::string(uri) == varnel::lv2::kStereoUri ? 2 : 1;
    Instance lv2(library.descriptor(uri), 48000.0, channels);
    for (float& c : lv2.controls) c = 0.0f;
    const SavedState session = lv2.save();
    std::vector<float> in(4096), out[2] = {std::vector<float>(4096), std::vector<float>(4096)};
    for (size_t s = 0; s < in.size(); ++s) in[s] = 0.5f * std::sin(0.01f * static_cast<float>(s));
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {out[0].data(), out[1].data()};

    size_t reports = 0;
    for (const Step& step : kSteps) {
      step.between(lv2, session);
      step.events(lv2);
      lv2.prepareRun(ins, outs);
      realtime::begin();
      lv2.runOnly(step.frames);
      const realtime::Activity seen = realtime::end();
      lv2.finishRun();
      reports += lv2.takeReports().size();
      EXPECT_TRUE(seen.none()) << uri << ", " << step.what << ": " << describe(seen);
      for (uint32_t s = 0; s < step.frames; ++s)
        ASSERT_TRUE(std::isfinite(out[0][s]) && std::isfinite(out[channels - 1][s]));
    }
    // The steps did what they say: moves and outlines were reported, and
    // new pictures asked for.
    EXPECT_GT(reports, 20u) << uri;
    EXPECT_GT(lv2.drawRequests.load(), 3) << uri;
  }
}

// The inline picture is drawn on the host's GUI thread, in its repaint:
// once a size has been drawn, drawing it again (new values, sizes that
// alternate as two strips show one instance) allocates nothing.
TEST(RealtimeGuardLv2, RenderAllocatesNothingOnceItsSizesExist) {
  varnel::lv2test::Library library(VARNEL_LV2_PATH);
  Instance lv2(library.descriptor(varnel::lv2::kStereoUri), 48000.0, 2);
  std::vector<float> in(64), out[2] = {std::vector<float>(64), std::vector<float>(64)};
  float* ins[2] = {in.data(), in.data()};
  float* outs[2] = {out[0].data(), out[1].data()};
  lv2.run(ins, outs, 64);
  ASSERT_NE(lv2.render(200, 112), nullptr);
  ASSERT_NE(lv2.render(96, 112), nullptr);
  for (int round = 0; round < 4; ++round) {
    lv2.controls[round] = -10.0f * static_cast<float>(round);
    lv2.run(ins, outs, 64);
    realtime::begin();
    const auto* wide = lv2.render(200, 112);
    const auto* narrow = lv2.render(96, 112);
    const realtime::Activity seen = realtime::end();
    EXPECT_EQ(seen.allocations, 0) << "round " << round << ": " << describe(seen);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(narrow->width, 96);
  }
}
