// SPDX-License-Identifier: ISC
// Two threads drive one effect as a host does: the audio thread processes
// blocks and MIDI (controller moves, completed learns) without pause while
// the other thread changes parameters, programs, chunks and the sample rate,
// toggles learning, asks for texts and chunks, and opens, idles and closes
// the editor. Run under ThreadSanitizer, any data race between them is
// reported; in every build the output must stay finite and the state valid.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "reliability_support.h"

using namespace varnel::reliability;

namespace {

double stressSeconds() {
  const char* text = std::getenv("VARNEL_STRESS_SECONDS");
  const double seconds = text ? std::atof(text) : 0.0;
  return seconds > 0.0 ? seconds : 3.0;
}

// Controllers 20..23 are bound to parameters 1..4 by the program chunk the
// user-interface thread loads; 30 and 31 complete whatever learn is armed.
void audioThread(Lattice2& effect, const std::atomic<bool>& stop, long* blocks, long* nonFinite) {
  static constexpr int kFrames[] = {16, 64, 1, 17, 512, 100, 0, 256};
  AudioBuffers audio;
  AEffect* e = effect.getAeffect();
  for (long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
    MidiList list;
    switch (n % 4) {
      case 0:
        list.controlChange(20, n % 128).controlChange(21, (n * 7) % 128, 9);
        break;
      case 1:
        list.controlChange(30 + n % 2, 1).controlChange(30 + n % 2, 2);
        break;
      case 2:
        list.controlChange(22, 127).controlChange(23, 0).add(0x90, 60, 90);
        break;
      case 3:
        break;  // a block without events
    }
    e->dispatcher(e, effProcessEvents, 0, 0, list.events(), 0.0f);
    const int frames = kFrames[n % (sizeof kFrames / sizeof kFrames[0])];
    e->processReplacing(e, audio.inputs, audio.outputs, frames);
    if (!audio.outputFinite(frames)) ++*nonFinite;
    ++*blocks;
  }
}

struct UserInterfaceCounts {
  long rounds = 0;
  long editorOpenings = 0;
};

void userInterfaceThread(Lattice2& effect, double seconds, ParentWindow* parent,
                         UserInterfaceCounts* counts) {
  static constexpr float kRates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f, 88200.0f};
  AEffect* e = effect.getAeffect();

  std::vector<uint8_t> bank(Lattice2::kNumPrograms * sizeof(Lattice2Program));
  Lattice2Program bound = effect.program(3);
  for (int i = 0; i < 4; ++i) bound.controllers[1 + i] = static_cast<uint8_t>(20 + i);
  for (int p = 0; p < Lattice2::kNumPrograms; ++p)
    std::memcpy(bank.data() + p * sizeof bound, &bound, sizeof bound);

  bool editorOpen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (long n = 0; std::chrono::steady_clock::now() < deadline; ++n) {
    char text[64];
    void* chunk = nullptr;
    switch (n % 8) {
      case 0:
        e->setParameter(e, static_cast<VstInt32>(n % 17), static_cast<float>(n % 101) / 100.0f);
        break;
      case 1:
        e->dispatcher(e, effSetProgram, 0, n % Lattice2::kNumPrograms, nullptr, 0.0f);
        break;
      case 2:
        e->dispatcher(e, effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), bank.data(), 0.0f);
        break;
      case 3:
        e->dispatcher(e, effSetChunk, 1, sizeof bound, &bound, 0.0f);
        break;
      case 4:
        if (e->dispatcher(e, effGetChunk, n % 2, 0, &chunk, 0.0f) <= 0 || !chunk) std::abort();
        break;
      case 5:
        e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, kRates[n % 5]);
        break;
      case 6:
        effect.toggleMidiLearn(static_cast<VstInt32>(n % 17));
        break;
      case 7:
        e->dispatcher(e, effGetParamDisplay, static_cast<VstInt32>(n % 17), 0, text, 0.0f);
        e->dispatcher(e, effGetProgramName, 0, 0, text, 0.0f);
        e->getParameter(e, static_cast<VstInt32>(n % 17));
        break;
    }
    // The editor stays open for stretches of rounds (so MIDI moves reach an
    // open window), idling every round, and is closed and opened again.
    if (parent) {
      if (n % 400 == 0) {
        if (editorOpen) e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
        editorOpen = e->dispatcher(e, effEditOpen, 0, 0, parent->handle(), 0.0f) != 0;
        if (editorOpen) ++counts->editorOpenings;
      }
      if (editorOpen) e->dispatcher(e, effEditIdle, 0, 0, nullptr, 0.0f);
    }
    ++counts->rounds;
  }
  if (editorOpen) e->dispatcher(e, effEditClose, 0, 0, nullptr, 0.0f);
}

}  // namespace

TEST(ThreadStress, AudioAndUserInterfaceThreadsTogether) {
  EffectPtr effect = makeEffect();
  ParentWindow window;
  ParentWindow* parent = hasEditor(*effect) && window.valid() ? &window : nullptr;
  if (!parent)
    std::printf("editor part skipped: %s\n", hasEditor(*effect) ? "no X display" : "no editor");

  std::atomic<bool> stop{false};
  long blocks = 0, nonFinite = 0;
  UserInterfaceCounts counts;
  std::thread audio(audioThread, std::ref(*effect), std::cref(stop), &blocks, &nonFinite);
  userInterfaceThread(*effect, stressSeconds(), parent, &counts);
  stop.store(true);
  audio.join();

  std::printf("held %ld audio blocks against %ld user-interface rounds (%ld editor openings)\n",
              blocks, counts.rounds, counts.editorOpenings);
  RecordProperty("audio_blocks", std::to_string(blocks));
  RecordProperty("ui_rounds", std::to_string(counts.rounds));
  EXPECT_GT(blocks, 0);
  EXPECT_EQ(nonFinite, 0) << "blocks with a non-finite output sample";

  // Whatever interleaving happened, the state is one the effect can be in.
  const VstInt32 current = effect->getProgram();
  ASSERT_TRUE(current >= 0 && current < Lattice2::kNumPrograms);
  for (VstInt32 i = 0; i < Lattice2::kNumParams; ++i) {
    const float v = effect->getParameter(i);
    EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << "parameter " << i;
    const uint8_t c = effect->controllerOf(i);
    EXPECT_TRUE(c <= 127 || c == Lattice2::kNoController) << "parameter " << i;
  }
}

// The user-interface thread sets a parameter while the audio thread moves
// the same parameter through its MIDI controller, round after round with
// both writes released at once. After each round the value the program
// stores (what a saved session holds), the manager's value and the
// smoother's target (what is heard) must be one and the same.
TEST(ThreadStress, ConcurrentWritesOfOneParameterLeaveOneValue) {
  constexpr VstInt32 kParameter = 5;
  constexpr uint8_t kController = 20;
  constexpr int kRounds = 20000;
  EffectPtr effect = makeEffect();
  Lattice2Program bound = effect->program(0);
  bound.controllers[kParameter] = kController;
  ASSERT_EQ(dispatch(*effect, effSetChunk, 1, sizeof bound, &bound), 1);
  // Working values as the effect derives them, for comparing the target.
  Lattice2ParameterManager reference;

  std::atomic<int> started{0};   // rounds the audio thread has been released into
  std::atomic<int> finished{0};  // rounds it has completed
  std::thread audio([&] {
    for (int round = 1; round <= kRounds; ++round) {
      while (started.load() < round) {
      }
      MidiList list;
      list.controlChange(kController, round % 128);
      dispatch(*effect, effProcessEvents, 0, 0, list.events());
      finished.store(round);
    }
  });

  int disagreements = 0;
  for (int round = 1; round <= kRounds; ++round) {
    started.store(round);
    effect->setParameter(kParameter, static_cast<float>((round * 37) % 1000) / 999.0f);
    while (finished.load() < round) {
    }
    const float stored = effect->program(0).value(kParameter);
    reference.setNormalized(kParameter, stored);
    const float target = effect->smoother(kParameter).target.load();
    if (effect->getParameter(kParameter) != stored ||
        target != reference.getWorkingValue(kParameter))
      ++disagreements;
  }
  audio.join();
  EXPECT_EQ(disagreements, 0) << "rounds that left the stored value and the heard target apart";
}

// Instances at different rates, created and run at the same time on two
// threads, sound exactly as they do alone: the DSP library's process-wide
// rate never reaches an instance's results.
TEST(ThreadStress, InstancesAtDifferentRatesRunSideBySide) {
  constexpr int kFrames = 4096;
  constexpr float kRates[2] = {44100.0f, 96000.0f};
  auto render = [](float rate) {
    EffectPtr effect = makeEffect({.sampleRate = rate});
    dispatch(*effect, effSetProgram, 0, 3);
    AudioBuffers audio;
    std::vector<float> out;
    for (int done = 0; done < kFrames; done += 64) {
      effect->processReplacing(audio.inputs, audio.outputs, 64);
      out.insert(out.end(), audio.outputs[0], audio.outputs[0] + 64);
    }
    return out;
  };
  const std::vector<float> alone[2] = {render(kRates[0]), render(kRates[1])};
  for (int round = 0; round < 20; ++round) {
    std::vector<float> together[2];
    std::thread other([&] { together[1] = render(kRates[1]); });
    together[0] = render(kRates[0]);
    other.join();
    ASSERT_EQ(together[0], alone[0]) << "round " << round;
    ASSERT_EQ(together[1], alone[1]) << "round " << round;
  }
}
