// SPDX-License-Identifier: ISC
// The UI/audio hand-off of the CLAP build under two threads, as a host runs
// it: the audio thread processes blocks with parameter, program and MIDI
// events while the main thread moves knobs through the editor's calls,
// toggles learning, reads values and texts, and saves and loads state.
// Run under ThreadSanitizer (label "threads"); here it also checks that
// everything the main thread queued reaches the host exactly once, in order.
#include <atomic>
#include <cstdio>
#include <thread>

#include "clap_fixture.h"

#if VARNEL_CLAP_GUI
// After gtest: Xlib's macros (None, Bool...) would break its headers.
#include "tests/support/parent_window.h"
#include "tests/support/shared_display.h"
#endif

namespace varnel::test {
namespace {

TEST(ClapThreads, EditorAndStateOnTheMainThreadWhileAudioRuns) {
  auto clap = makeClap(linkedLibrary());
  clap::VarnelClap& adapter = adapterOf(*clap);
  std::vector<uint8_t> state;
  ASSERT_TRUE(clap->saveState(&state));
#if VARNEL_CLAP_GUI
  // With a display, the editor is open too and idles on this thread while
  // the audio thread hands it parameter moves and learn outlines.
  const ParentWindow parent(sharedDisplay(), 600, 540, false);
  if (parent.valid()) {
    clap_window_t window = {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.id();
    ASSERT_TRUE(clap->gui()->create(clap->plugin(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(clap->gui()->set_parent(clap->plugin(), &window));
    ASSERT_TRUE(clap->gui()->show(clap->plugin()));
  }
#endif
  ASSERT_TRUE(clap->activate(44100.0, 1, 256));
  ASSERT_TRUE(clap->startProcessing());

  constexpr int kGestures = 300;
  std::atomic<bool> mainDone{false};
  int gestureEnds = 0;
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    Audio in = signalAudio(256, 2), out(256, 2);
    float* ins[2] = {in.at(0, 0), in.at(1, 0)};
    float* outs[2] = {out.at(0, 0), out.at(1, 0)};
    host::ClapEventList events;
    auto count = [&] {
      for (const auto& e : clap->outputEvents())
        if (e.type == CLAP_EVENT_PARAM_GESTURE_END) ++gestureEnds;
      clap->clearOutputEvents();
    };
    for (int block = 0; !mainDone.load() || block < 50; ++block) {
      events.clear();
      events.paramValue(block % 200, static_cast<clap_id>(block % 17), (block % 10) / 10.0)
          .midi(block % 256, 0xB0, static_cast<uint8_t>(20 + block % 3),
                static_cast<uint8_t>(block % 128));
      if (block % 40 == 0) events.paramValue(7, clap::kProgramParamId, block / 40 % 12);
      ASSERT_EQ(clap->process(ins, 2, outs, 2, 256, &events), CLAP_PROCESS_CONTINUE);
      count();
      ++blocks;
    }
    clap->process(ins, 2, outs, 2, 256);  // whatever was queued last
    count();
  });

  for (int i = 0; i < kGestures; ++i) {
    const int index = i % 17;
    adapter.beginGesture(index);
    adapter.changeParameter(index, (i % 7) / 7.0f);
    adapter.endGesture(index);
    if (i % 25 == 0) adapter.toggleLearn(i % 17);
    double value;
    clap->params()->get_value(clap->plugin(), static_cast<clap_id>(index), &value);
    EXPECT_TRUE(clap->valueText(static_cast<clap_id>(index), value));
    if (i % 50 == 0) {
      std::vector<uint8_t> saved;
      EXPECT_TRUE(clap->saveState(&saved));
      EXPECT_TRUE(clap->loadState(i % 100 == 0 ? state : saved, 64));
    }
    clap->runMainThreadCallback();
    clap->fireTimers();
    std::this_thread::yield();
  }
  mainDone.store(true);
  audio.join();
#if VARNEL_CLAP_GUI
  if (parent.valid()) clap->gui()->destroy(clap->plugin());
#endif
  EXPECT_EQ(gestureEnds, kGestures);
  EXPECT_GE(blocks.load(), 50);
  std::printf("audio thread ran %d blocks\n", blocks.load());
  for (clap_id id = 0; id < 17; ++id) {
    const double v = *clap->paramValue(id);
    EXPECT_TRUE(v >= 0.0 && v <= 1.0);
  }
}

}  // namespace
}  // namespace varnel::test
