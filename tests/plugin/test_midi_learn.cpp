// SPDX-License-Identifier: ISC
// MIDI controller learning and mapping.
#include <gtest/gtest.h>

#include <vector>

#include "host/vst_event_list.h"
#include "tests/support/vst2_effect_host.h"

using varnel::host::makeEffect;

namespace {

// A message carries a status byte, a controller and a value. Its type defaults to MIDI, so a case
// can mark one event as sysex and check that it is ignored.
struct Message {
  int status, controller, value;
  int type = kVstMidiType;
};

// Each message becomes one event in a single list. processEvents must answer 1 for every list
// sent, damaged or not.
void send(Lattice2& effect, const std::vector<Message>& messages) {
  varnel::host::VstEventList<16> list;
  for (const Message& m : messages) list.add(m.status, m.controller, m.value, 0, m.type);
  EXPECT_EQ(effect.processEvents(list.events()), 1);
}

class MidiLearn : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = makeEffect();
    // The last controller is process-wide: start each case from "none" by
    // completing a throw-away learn on parameter 0, then unbinding it.
    effect->toggleMidiLearn(0);
    // Two arrivals of controller 99 complete the learn on parameter 0. The two toggles that follow
    // start a learn on the now-bound knob and then remove its binding.
    send(*effect, {{0xB0, 99, 0}, {0xB0, 99, 0}});
    effect->toggleMidiLearn(0);
    effect->toggleMidiLearn(0);
    ASSERT_FALSE(effect->isLearning());
    ASSERT_EQ(effect->controllerOf(0), Lattice2::kNoController);
  }
  varnel::host::EffectPtr effect;
};

}  // namespace

TEST_F(MidiLearn, ControllerArrivingTwiceIsBound) {
  const float before = effect->getParameter(3);
  effect->toggleMidiLearn(3);
  EXPECT_TRUE(effect->isLearning());
  // Learning completes only after the same controller arrives twice; the values carried while
  // learning are not applied.
  send(*effect, {{0xB0, 7, 10}, {0xB0, 7, 11}});
  EXPECT_FALSE(effect->isLearning());
  EXPECT_EQ(effect->controllerOf(3), 7);
  EXPECT_EQ(effect->program(0).controller(3), 7);
  EXPECT_EQ(effect->getParameter(3), before);  // learning moves nothing

  send(*effect, {{0xB0, 7, 127}});
  EXPECT_EQ(effect->getParameter(3), 1.0f);
  send(*effect, {{0xB5, 7, 64}});  // any channel
  // Status 0xB5 is a control change on channel 6. A value of 64 maps to 64/127, about 0.50393701,
  // so the mapping divides by 127.
  EXPECT_FLOAT_EQ(effect->getParameter(3), 0.50393701f);
  // A mapped controller also writes the value into the current program's record.
  EXPECT_EQ(effect->program(0).value(3), effect->getParameter(3));
}

TEST_F(MidiLearn, OnlyARepeatedControllerCompletes) {
  effect->toggleMidiLearn(4);
  // Controller 7 arrives once and is then replaced by 8. Only 8 repeats, so 8 is bound.
  send(*effect, {{0xB0, 7, 0}, {0xB0, 8, 0}, {0xB0, 8, 0}});
  EXPECT_EQ(effect->controllerOf(4), 8);
}

TEST_F(MidiLearn, LastControllerSurvivesACancel) {
  effect->toggleMidiLearn(2);
  send(*effect, {{0xB0, 7, 0}});
  effect->toggleMidiLearn(2);  // cancel
  EXPECT_FALSE(effect->isLearning());
  effect->toggleMidiLearn(2);  // learn again
  // The 7 heard before the cancel still counts as the last controller, so a single 7 completes the
  // new learn.
  send(*effect, {{0xB0, 7, 0}});
  EXPECT_FALSE(effect->isLearning());
  EXPECT_EQ(effect->controllerOf(2), 7);
}

TEST_F(MidiLearn, BoundParametersFollowInAscendingOrder) {
  for (int p : {9, 5}) {
    effect->toggleMidiLearn(p);
    // Both parameters end up bound to controller 7, so one message on channel 16 below moves both
    // to 100/127.
    send(*effect, {{0xB0, 7, 0}, {0xB0, 7, 0}});
  }
  send(*effect, {{0xBF, 7, 100}});  // channel 16
  EXPECT_EQ(effect->getParameter(5), 100 / 127.0f);
  EXPECT_EQ(effect->getParameter(9), 100 / 127.0f);
}

TEST_F(MidiLearn, GestureTwiceOnABoundKnobRemovesItsBinding) {
  effect->toggleMidiLearn(6);
  send(*effect, {{0xB0, 20, 0}, {0xB0, 20, 0}});
  ASSERT_EQ(effect->controllerOf(6), 20);
  // On a bound knob, the first toggle starts a learn and the second removes the binding. The
  // program record then stores 255 for "no controller".
  effect->toggleMidiLearn(6);
  effect->toggleMidiLearn(6);
  EXPECT_EQ(effect->controllerOf(6), Lattice2::kNoController);
  EXPECT_EQ(effect->program(0).controller(6), 255);
  const float before = effect->getParameter(6);
  send(*effect, {{0xB0, 20, 3}});
  EXPECT_EQ(effect->getParameter(6), before);
}

TEST_F(MidiLearn, GestureOnAnotherKnobMovesTheLearn) {
  effect->toggleMidiLearn(5);
  // Toggling a different knob moves the learn to parameter 2 instead of cancelling it, and
  // parameter 5 stays unbound.
  effect->toggleMidiLearn(2);
  EXPECT_TRUE(effect->isLearning());
  EXPECT_EQ(effect->learnedParameter(), 2);
  send(*effect, {{0xB0, 30, 0}, {0xB0, 30, 0}});
  EXPECT_EQ(effect->controllerOf(2), 30);
  EXPECT_EQ(effect->controllerOf(5), Lattice2::kNoController);
}

TEST_F(MidiLearn, OtherMessagesChangeNothing) {
  effect->toggleMidiLearn(1);
  send(*effect, {{0xB0, 40, 0}, {0xB0, 40, 0}});
  const float before = effect->getParameter(1);
  effect->toggleMidiLearn(8);
  // Only MIDI-typed control changes count. The sysex-typed event with status 0xB0 must neither
  // move parameter 1 nor count as an arrival of 40.
  send(*effect, {{0x90, 40, 100},  // note on
                 {0xE0, 40, 100},  // pitch bend
                 {0xF8, 40, 100},  // clock
                 {0xB0, 40, 100, kVstSysExType},
                 {0xB0, 41, 100},
                 {0x90, 41, 100}});
  EXPECT_TRUE(effect->isLearning());  // 41 arrived once as a control change
  EXPECT_EQ(effect->getParameter(1), before);
}

TEST_F(MidiLearn, SelectingAProgramReplacesTheBindings) {
  effect->toggleMidiLearn(3);
  send(*effect, {{0xB0, 7, 0}, {0xB0, 7, 0}});
  // Bindings live in each program's record, so switching programs swaps the whole set of bindings.
  effect->setProgram(1);
  EXPECT_EQ(effect->controllerOf(3), Lattice2::kNoController);
  effect->setProgram(0);
  EXPECT_EQ(effect->controllerOf(3), 7);  // stored in program 0's record
}

TEST_F(MidiLearn, LearnedBindingGoesIntoTheProgramCurrentAtCompletion) {
  effect->toggleMidiLearn(3);
  // This first arrival of 12 is heard while program 0 is current. The second arrives after the
  // switch, and the binding goes to program 4.
  send(*effect, {{0xB0, 12, 0}});
  effect->setProgram(4);
  EXPECT_TRUE(effect->isLearning());
  send(*effect, {{0xB0, 12, 0}});
  EXPECT_EQ(effect->program(4).controller(3), 12);
  EXPECT_EQ(effect->program(0).controller(3), 255);
}

// Bad event lists from a host are skipped, never dereferenced.
TEST_F(MidiLearn, DamagedEventListsAreHarmless) {
  EXPECT_EQ(effect->processEvents(nullptr), 1);
  VstEvents list{};
  // A negative event count must be treated as an empty list.
  list.numEvents = -5;
  EXPECT_EQ(effect->processEvents(&list), 1);
  list.numEvents = 2;
  // Null entries in the list are skipped.
  list.events[0] = nullptr;
  list.events[1] = nullptr;
  EXPECT_EQ(effect->processEvents(&list), 1);
  // A data byte with its high bit set must not act as "no controller" (255).
  effect->toggleMidiLearn(2);
  // Controller 0xFF must not complete or cancel the learn.
  send(*effect, {{0xB0, 0xFF, 0xFF}});
  EXPECT_TRUE(effect->isLearning());
  // Index 99 is not a parameter, so the toggle leaves the learn on parameter 2.
  effect->toggleMidiLearn(99);  // not a parameter
  EXPECT_EQ(effect->learnedParameter(), 2);
}
