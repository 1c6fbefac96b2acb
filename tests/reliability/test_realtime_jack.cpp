// SPDX-License-Identifier: ISC
// `varnel live`'s JACK process callback under the same guard as the
// plug-ins' audio calls: no allocation, release, lock or system call in any
// period, while a test client plays audio and sends MIDI (a learn completed
// on the process thread, the learned controller moving, other messages),
// the main thread moves parameters and changes programs as the editor
// does, and the server changes its buffer size. The engine runs against a
// jackd dummy server of the test's own; skipped where jackd is missing.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "../live/jack_fixture.h"
#include "editor/editor_controller.h"
#include "editor/lattice2_editor.h"
#include "realtime_guard.h"
#include "tools/live_engine.h"

namespace realtime = varnel::realtime;
using varnel::livetest::JackServer;
using varnel::livetest::TestClient;
using varnel::livetest::waitFor;
using varnel::tool::LiveEngine;

namespace {

// What the watched periods did, kept in atomics (the callback may not
// allocate to report).
std::atomic<int> watchedPeriods{0};
std::atomic<int> offendingPeriods{0};
std::atomic<const char*> firstOffence{nullptr};

int watchedProcess(jack_nframes_t frames, void* engine) {
  realtime::begin();
  const int result = LiveEngine::process(frames, engine);
  const realtime::Activity activity = realtime::end();
  watchedPeriods.fetch_add(1);
  if (!activity.none()) {
    offendingPeriods.fetch_add(1);
    const char* none = nullptr;
    firstOffence.compare_exchange_strong(none, activity.first);
  }
  return result;
}

// An editor that is never shown: the engine hands it every move, as it
// would an open one.
class NoController final : public EditorController {
 public:
  float parameterValue(int) const override { return 0; }
  void beginGesture(int) override {}
  void changeParameter(int, float) override {}
  void endGesture(int) override {}
  void toggleLearn(int) override {}
  ParameterTexts parameterTexts(int) const override { return {}; }
};

TEST(RealtimeJack, ProcessCallbackNeverAllocatesLocksOrCallsTheSystem) {
  if (!JackServer::available()) GTEST_SKIP() << "jackd is not installed";
  const std::string log = testing::TempDir() + "varnel-realtime-jackd.log";
  JackServer server(48000, 256, log);
  ASSERT_TRUE(server.ready()) << varnel::livetest::fileText(log);

  NoController controller;
  Lattice2Editor editor(controller);
  {
    LiveEngine engine("Varnel", false);
    engine.setEditor(&editor);
    engine.start(&watchedProcess);
    TestClient tester(2, "Varnel");
    ASSERT_TRUE(tester.ready());
    std::vector<std::vector<float>> signal(2, std::vector<float>(24000));
    for (size_t i = 0; i < signal[0].size(); ++i)
      signal[0][i] = signal[1][i] = static_cast<float>((i % 97) / 97.0 - 0.5);

    ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size(), false));
    engine.effect().toggleLearn(5);  // the editor asks; the controller completes it
    tester.controlChange(21, 10);
    tester.controlChange(21, 11);
    EXPECT_EQ(engine.effect().controller(5), 21);
    tester.controlChange(21, 120);
    tester.controlChange(64, 127);       // bound to nothing
    engine.effect().setValue(14, 0.2f);  // a knob drag, on the main thread
    engine.effect().selectProgram(6);
    ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size(), false));
    ASSERT_EQ(jack_set_buffer_size(tester.client(), 64), 0);
    ASSERT_TRUE(waitFor([&] { return engine.bufferSize() == 64; }, 10));
    ASSERT_TRUE(tester.playAndRecord(signal, signal[0].size(), false));
    engine.stop();
    engine.setEditor(nullptr);
  }
  EXPECT_GT(watchedPeriods.load(), 100);
  EXPECT_EQ(offendingPeriods.load(), 0)
      << "first: " << (firstOffence.load() ? firstOffence.load() : "-");
}

}  // namespace
