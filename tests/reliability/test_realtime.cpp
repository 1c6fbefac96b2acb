// SPDX-License-Identifier: ISC
// The audio thread's calls, processReplacing and processEvents, must not
// allocate, free, lock or make system calls: a host's audio thread has a
// deadline every few milliseconds and any of these can block past it.
// Everything a host does between blocks (programs, parameters, chunks,
// sample rate, learning) happens outside the watched calls, as it would on
// the host's other thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "realtime_guard.h"
#include "reliability_support.h"

using namespace varnel::reliability;
namespace realtime = varnel::realtime;

namespace {

// Calls through a volatile pointer, so the compiler cannot drop the pair.
void* (*volatile allocate)(size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

// One step of the host's life between two blocks: what the other thread
// changes, then the events and the block the audio thread gets.
struct Step {
  const char* what;
  void (*between)(Lattice2&);
  void (*events)(MidiList&);
  int frames;
};

constexpr int kLearned = 3;   // parameter bound by learning, to controller 21
constexpr int kPreBound = 9;  // parameter whose binding comes with a program chunk
uint8_t chunkWithBinding[sizeof(Lattice2Program)];

const Step kSteps[] = {
    {"first block applies the host's rate",
     [](Lattice2& e) { dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f); }, [](MidiList&) {},
     512},
    {"odd block size", [](Lattice2&) {}, [](MidiList&) {}, 17},
    {"learn completes", [](Lattice2& e) { e.toggleMidiLearn(kLearned); },
     [](MidiList& l) { l.controlChange(21, 5).controlChange(21, 6); }, 16},
    {"learned controller moves", [](Lattice2&) {},
     [](MidiList& l) { l.controlChange(21, 100, 15); }, 1},
    {"program change rebuilds the bindings", [](Lattice2& e) { dispatch(e, effSetProgram, 0, 7); },
     [](MidiList& l) { l.controlChange(21, 90); }, 64},
    {"program chunk with a binding",
     [](Lattice2& e) { dispatch(e, effSetChunk, 1, sizeof chunkWithBinding, chunkWithBinding); },
     [](MidiList& l) { l.controlChange(22, 127).controlChange(22, 0); }, 15},
    {"sample-rate change applied by the audio thread",
     [](Lattice2& e) { dispatch(e, effSetSampleRate, 0, 0, nullptr, 96000.0f); },
     [](MidiList& l) { l.controlChange(22, 64); }, 512},
    {"learning moved to another parameter",
     [](Lattice2& e) {
       e.toggleMidiLearn(5);
       e.toggleMidiLearn(6);
     },
     [](MidiList& l) { l.controlChange(30, 1).controlChange(31, 2); }, 33},
    {"other messages, then the learn completes",
     [](Lattice2& e) { e.getAeffect()->setParameter(e.getAeffect(), 14, 0.2f); },
     [](MidiList& l) {
       l.add(0x90, 60, 100).add(0xE0, 0, 64).add(0xF8, 0, 0).controlChange(31, 3);
     },
     100},
    {"learning started and cancelled",
     [](Lattice2& e) {
       e.toggleMidiLearn(4);
       e.toggleMidiLearn(4);
     },
     [](MidiList& l) { l.controlChange(22, 1); }, 256},
};

}  // namespace

// The guard must see what it claims to watch, or the tests below prove nothing.
TEST(RealtimeGuard, SeesAllocationsLocksAndSystemCalls) {
  const struct {
    const char* what;
    void (*action)();
    int realtime::Activity::*counter;
  } cases[] = {
      {"malloc and free", [] { release(allocate(24)); }, &realtime::Activity::allocations},
      {"operator new", [] { delete new std::string(40, 'x'); }, &realtime::Activity::allocations},
      {"mutex",
       [] {
         std::mutex m;
         std::lock_guard<std::mutex> hold(m);
       },
       &realtime::Activity::locks},
      {"write", [] { (void)!::write(-1, "", 0); }, &realtime::Activity::systemCalls},
      {"effect construction", [] { makeEffect(); }, &realtime::Activity::allocations},
  };
  for (const auto& c : cases) {
    realtime::begin();
    c.action();
    const realtime::Activity seen = realtime::end();
    EXPECT_GT(seen.*c.counter, 0) << c.what;
  }
}

TEST(RealtimeGuard, AudioCallsNeitherAllocateNorLockNorCallTheSystem) {
  const struct {
    const char* path;
    int inputs, outputs;
  } paths[] = {{"stereo", 2, 2}, {"mono to both", 1, 2}, {"mono", 1, 1}};

  for (const auto& path : paths) {
    EffectPtr effect =
        makeEffect({.sampleRate = 48000.0f, .inputs = path.inputs, .outputs = path.outputs});
    ASSERT_EQ(effect->inputCount(), path.inputs) << path.path;
    ASSERT_EQ(effect->outputCount(), path.outputs) << path.path;
    // A program chunk that binds controller 22 to parameter kPreBound.
    Lattice2Program withBinding = effect->program(0);
    withBinding.controllers[kPreBound] = 22;
    std::memcpy(chunkWithBinding, &withBinding, sizeof withBinding);
    AudioBuffers audio;

    for (const Step& step : kSteps) {
      step.between(*effect);
      MidiList list;
      step.events(list);

      realtime::begin();
      dispatch(*effect, effProcessEvents, 0, 0, list.events());
      effect->getAeffect()->processReplacing(effect->getAeffect(), audio.inputs, audio.outputs,
                                             step.frames);
      const realtime::Activity seen = realtime::end();
      EXPECT_TRUE(seen.none()) << path.path << ", " << step.what << ": " << describe(seen);
      EXPECT_TRUE(audio.outputFinite(step.frames)) << path.path << ", " << step.what;
    }
    // The steps did what they say: the learn bound, the controllers moved.
    EXPECT_EQ(effect->controllerOf(kPreBound), 22) << path.path;
    EXPECT_EQ(effect->controllerOf(6), 31) << path.path;
    EXPECT_FLOAT_EQ(effect->getParameter(kPreBound), 1.0f / 127.0f) << path.path;
    EXPECT_EQ(effect->smoother(0).attack_coef, qvsp_smoother_coefficient(96000.0f, 0.001f))
        << path.path;
  }
}

// With the editor's window open, MIDI moves and completed learns reach the
// editor from the audio thread: that hand-over must be free of the same.
TEST(RealtimeGuard, AudioCallsWithTheEditorOpen) {
  EffectPtr effect = makeEffect();
  if (!hasEditor(*effect)) GTEST_SKIP() << "built without the editor";
  ParentWindow parent;
  if (!parent.valid()) GTEST_SKIP() << "no X display";
  ASSERT_EQ(dispatch(*effect, effEditOpen, 0, 0, parent.handle()), 1);
  AudioBuffers audio;
  for (int round = 0; round < 20; ++round) {
    effect->toggleMidiLearn(round % 17);
    dispatch(*effect, effEditIdle);
    MidiList list;
    list.controlChange(40 + round, 1).controlChange(40 + round, 2).controlChange(40 + round, 99);

    realtime::begin();
    dispatch(*effect, effProcessEvents, 0, 0, list.events());
    effect->getAeffect()->processReplacing(effect->getAeffect(), audio.inputs, audio.outputs, 64);
    const realtime::Activity seen = realtime::end();
    EXPECT_TRUE(seen.none()) << "round " << round << ": " << describe(seen);
  }
  dispatch(*effect, effEditClose);
}
