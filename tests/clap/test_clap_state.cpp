// SPDX-License-Identifier: ISC
// State, MIDI learn and the editor's gestures through CLAP: what a session
// saves comes back whole, through streams that move a few bytes at a time;
// damaged, cut or foreign state is refused and changes nothing.
#include <vector>

#include "clap_fixture.h"
#include "plugin/lattice2.h"
#include "tests/support/state_versions.h"

namespace varnel::test {
namespace {

constexpr uint8_t kControlChange = 0xB0;

// Binds `controller` to `index` the way a user does: learn on the knob,
// then the controller moves twice (here on MIDI channel 3).
void learn(host::ClapInstance& clap, int index, uint8_t controller) {
  adapterOf(clap).toggleLearn(index);
  host::ClapEventList events;
  events.midi(0, kControlChange | 3, controller, 10).midi(1, kControlChange | 3, controller, 20);
  clap.flush(&events);
}

std::vector<uint8_t> saved(const host::ClapInstance& clap) {
  std::vector<uint8_t> data;
  EXPECT_TRUE(clap.saveState(&data));
  return data;
}

TEST(ClapMidiLearn, LearnedControllerMovesItsParameterAtItsOffset) {
  auto clap = makeClap(linkedLibrary());
  learn(*clap, 15, 21);
  EXPECT_EQ(adapterOf(*clap).effect().controller(15), 21);
  // Binding is a change of the session beyond parameter values: the host
  // is asked for a main-thread callback, which marks the state dirty.
  EXPECT_GT(clap->requests().callback.load(), 0);
  clap->runMainThreadCallback();
  EXPECT_EQ(clap->requests().markDirty.load(), 1);

  ASSERT_TRUE(clap->activate(44100.0));
  ASSERT_TRUE(clap->startProcessing());
  Audio in = signalAudio(256, 2), out(256, 2);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  host::ClapEventList events;
  events.midi(100, kControlChange, 21, 127).midi(120, 0x90, 21, 64);  // a note is ignored
  clap->clearOutputEvents();
  ASSERT_EQ(clap->process(ins, 2, outs, 2, 256, &events), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(*clap->paramValue(15), 1.0);
  const auto reported = clap->outputEvents();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].paramId, 15u);
  EXPECT_EQ(reported[0].time, 100u);
  EXPECT_EQ(reported[0].value, 1.0);
  EXPECT_EQ(reported[0].flags & CLAP_EVENT_DONT_RECORD,
            static_cast<uint32_t>(CLAP_EVENT_DONT_RECORD));

  // MIDI on another port is not ours.
  host::ClapEventList other;
  other.midi(0, kControlChange, 21, 0, 1);
  clap->process(ins, 2, outs, 2, 256, &other);
  EXPECT_EQ(*clap->paramValue(15), 1.0);
}

TEST(ClapMidiLearn, CancellingABoundKnobRemovesItsBinding) {
  auto clap = makeClap(linkedLibrary());
  learn(*clap, 4, 30);
  ASSERT_EQ(adapterOf(*clap).effect().controller(4), 30);
  const int dirty = clap->requests().markDirty.load();
  adapterOf(*clap).toggleLearn(4);
  adapterOf(*clap).toggleLearn(4);
  EXPECT_EQ(adapterOf(*clap).effect().controller(4), -1);
  EXPECT_EQ(clap->requests().markDirty.load(), dirty + 1);
}

TEST(ClapEditorGestures, ReachTheHostAsBeginValueEndThroughFlush) {
  auto clap = makeClap(linkedLibrary());
  clap::VarnelClap& adapter = adapterOf(*clap);
  adapter.beginGesture(3);
  adapter.changeParameter(3, 0.25f);
  adapter.changeParameter(3, 0.5f);
  adapter.endGesture(3);
  EXPECT_EQ(clap->requests().flush.load(), 4);
  EXPECT_EQ(*clap->paramValue(3), 0.5);  // the effect follows at once
  clap->clearOutputEvents();
  clap->flush();
  const auto events = clap->outputEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(events[1].type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(events[1].value, 0.25);
  EXPECT_EQ(events[1].flags & CLAP_EVENT_DONT_RECORD, 0u);  // recorded as automation
  EXPECT_EQ(events[2].value, 0.5);
  EXPECT_EQ(events[3].type, CLAP_EVENT_PARAM_GESTURE_END);
  for (const auto& e : events) EXPECT_EQ(e.paramId, 3u);
  clap->clearOutputEvents();
  clap->flush();
  EXPECT_TRUE(clap->outputEvents().empty());
}

// ---------------------------------------------------------------------------
// State

// A session with everything the bank chunk carries changed: several
// programs' values, a binding, and the current program.
std::unique_ptr<host::ClapInstance> editedSession() {
  auto clap = makeClap(linkedLibrary());
  host::ClapEventList events;
  events.paramValue(0, clap::kProgramParamId, 2).paramValue(0, 1, 0.125);
  clap->flush(&events);
  learn(*clap, 6, 44);
  host::ClapEventList more;
  more.paramValue(0, clap::kProgramParamId, 9).paramValue(0, 15, 0.75);
  clap->flush(&more);
  return clap;
}

TEST(ClapState, RoundTripCarriesProgramsBindingsAndTheCurrentProgram) {
  auto original = editedSession();
  for (size_t step : {SIZE_MAX, size_t{1}, size_t{7}, size_t{1000}}) {
    SCOPED_TRACE(step);
    std::vector<uint8_t> data;
    ASSERT_TRUE(original->saveState(&data, step));
    EXPECT_EQ(data, saved(*original));  // short writes lose nothing

    auto restored = makeClap(linkedLibrary());
    ASSERT_TRUE(restored->loadState(data, step));
    EXPECT_EQ(*restored->paramValue(clap::kProgramParamId), 9);
    EXPECT_EQ(*restored->paramValue(15), 0.75);
    EXPECT_EQ(restored->requests().rescan.load(), 1);
    host::ClapEventList back;
    back.paramValue(0, clap::kProgramParamId, 2);
    restored->flush(&back);
    EXPECT_EQ(*restored->paramValue(1), 0.125);
    EXPECT_EQ(adapterOf(*restored).effect().controller(6), 44);
    EXPECT_EQ(adapterOf(*original).effect().inner().program(2).name,
              std::string(adapterOf(*restored).effect().inner().program(2).name));
  }
}

TEST(ClapState, LoadingWhileProcessingTakesEffect) {
  auto original = editedSession();
  auto clap = makeClap(linkedLibrary());
  ASSERT_TRUE(clap->activate(44100.0));
  ASSERT_TRUE(clap->startProcessing());
  ASSERT_TRUE(clap->loadState(saved(*original)));
  EXPECT_EQ(*clap->paramValue(15), 0.75);
  Audio in = signalAudio(64, 2), out(64, 2);
  float* ins[2] = {in.at(0, 0), in.at(1, 0)};
  float* outs[2] = {out.at(0, 0), out.at(1, 0)};
  clap->clearOutputEvents();
  clap->process(ins, 2, outs, 2, 64);
  bool programReported = false;
  for (const auto& e : clap->outputEvents())
    if (e.paramId == clap::kProgramParamId && e.value == 9.0) programReported = true;
  EXPECT_TRUE(programReported);
}

// The bypass is saved with the session; a state saved before the bypass
// existed (version 1) loads with its bank and program, not bypassed.
TEST(ClapState, BypassIsSavedAndOlderStatesLoadNotBypassed) {
  auto bypassed = editedSession();
  host::ClapEventList events;
  events.paramValue(0, clap::kBypassParamId, 1.0);
  bypassed->flush(&events);
  ASSERT_EQ(*bypassed->paramValue(clap::kBypassParamId), 1.0);
  const std::vector<uint8_t> state = saved(*bypassed);

  auto restored = makeClap(linkedLibrary());
  ASSERT_TRUE(restored->loadState(state));
  EXPECT_EQ(*restored->paramValue(clap::kBypassParamId), 1.0);
  EXPECT_EQ(saved(*restored), state);

  ASSERT_TRUE(restored->loadState(versionOneOf(state)));
  EXPECT_EQ(*restored->paramValue(clap::kBypassParamId), 0.0);
  EXPECT_EQ(*restored->paramValue(clap::kProgramParamId),
            *bypassed->paramValue(clap::kProgramParamId));
  for (clap_id id = 0; id < clap::kProgramParamId; ++id)
    EXPECT_EQ(*restored->paramValue(id), *bypassed->paramValue(id)) << id;
}

// Refused state leaves the instance exactly as it was: same state, same
// parameter values.
void expectRefused(const std::vector<uint8_t>& data, const char* what, size_t step = SIZE_MAX) {
  auto clap = editedSession();
  const std::vector<uint8_t> before = saved(*clap);
  EXPECT_FALSE(clap->loadState(data, step)) << what;
  EXPECT_EQ(saved(*clap), before) << what;
  EXPECT_EQ(clap->requests().rescan.load(), 0) << what;
}

TEST(ClapState, DamagedTruncatedAndForeignStateIsRefused) {
  auto other = makeClap(linkedLibrary());
  const std::vector<uint8_t> good = saved(*other);
  ASSERT_EQ(good.size(), 1368u);

  for (size_t length : {size_t{0}, size_t{1}, size_t{4}, size_t{16}, size_t{700}, good.size() - 1})
    expectRefused(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)),
                  "truncated", 13);
  for (size_t at : {size_t{0}, size_t{5}, size_t{9}, size_t{13}, size_t{16}, size_t{100},
                    size_t{1300}, good.size() - 1}) {
    std::vector<uint8_t> damaged = good;
    damaged[at] ^= 0x40;
    expectRefused(damaged, "one byte damaged");
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  expectRefused(longer, "trailing bytes");
  expectRefused(std::vector<uint8_t>(good.size(), 0xAB), "foreign bytes");
  expectRefused(std::vector<uint8_t>(100000, 0), "foreign and large");
}

TEST(ClapState, StreamErrorsFailTheSaveAndTheLoad) {
  auto clap = makeClap();
  const auto* state = clap->state();
  ASSERT_NE(state, nullptr);
  clap_ostream_t failing = {
      nullptr, [](const clap_ostream_t*, const void*, uint64_t) -> int64_t { return -1; }};
  clap_ostream_t stuck = {
      nullptr, [](const clap_ostream_t*, const void*, uint64_t) -> int64_t { return 0; }};
  EXPECT_FALSE(state->save(clap->plugin(), &failing));
  EXPECT_FALSE(state->save(clap->plugin(), &stuck));
  EXPECT_FALSE(state->save(clap->plugin(), nullptr));
  clap_istream_t broken = {nullptr,
                           [](const clap_istream_t*, void*, uint64_t) -> int64_t { return -1; }};
  // A stream claiming more bytes than asked for is broken too.
  clap_istream_t boastful = {nullptr, [](const clap_istream_t*, void*, uint64_t size) -> int64_t {
                               return static_cast<int64_t>(size) + 1;
                             }};
  EXPECT_FALSE(state->load(clap->plugin(), &broken));
  EXPECT_FALSE(state->load(clap->plugin(), &boastful));
  EXPECT_FALSE(state->load(clap->plugin(), nullptr));
}

}  // namespace
}  // namespace varnel::test
