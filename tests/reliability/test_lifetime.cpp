// SPDX-License-Identifier: ISC
// Lifetime: many instances created, processed and destroyed in one process,
// the library loaded and unloaded, the editor opened and closed over and
// over, and the two process-wide values (the DSP sample rate and the MIDI
// last controller) with several instances alive at different rates.
// Leaks show here as heap growth in the ordinary build and as LeakSanitizer
// reports in the AddressSanitizer build.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dsp/qvsp_smoother.h"
#include "host/plugin_host.h"
#include "reliability_support.h"

using namespace varnel;
using namespace varnel::reliability;

namespace {

// Bytes the C heap has handed out and not had back (0 where a sanitizer
// replaces the allocator; LeakSanitizer watches there instead).
size_t heapInUse() { return mallinfo2().uordblks; }

constexpr size_t kAllowedGrowth = 256 * 1024;  // one instance alone holds far less than this

void exercise(host::PluginInstance& plugin, int round) {
  std::vector<float> in(256, 0.25f), out0(256), out1(256);
  float* inputs[2] = {in.data(), in.data()};
  float* outputs[2] = {out0.data(), out1.data()};
  plugin.sendMidi({{0xB0, 7, static_cast<uint8_t>(round % 128)}});
  for (int block = 0; block < 3; ++block) plugin.processReplacing(inputs, outputs, 256 - block);
  plugin.setProgram(round % 12);
  plugin.setProgramName("Round " + std::to_string(round));
  plugin.setChunk(plugin.getChunk(round % 2 == 0), round % 2 == 0);
  plugin.paramDisplay(round % 17);
}

std::shared_ptr<host::PluginLibrary> openLibrary() {
  std::string error;
  auto library = host::PluginLibrary::open(VARNEL_PLUGIN_PATH, &error);
  EXPECT_TRUE(library) << error;
  return library;
}

// Several instances alive at once, created with different host settings and
// destroyed in an order other than their creation.
void createProcessDestroy(const std::shared_ptr<host::PluginLibrary>& library, int rounds) {
  static const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 22050.0f};
  std::vector<std::unique_ptr<host::PluginInstance>> alive;
  for (int round = 0; round < rounds; ++round) {
    host::HostConfig config;
    config.sampleRate = kRates[round % 4];
    config.inputPin1Connected = round % 3 != 1;
    config.outputPin1Connected = round % 3 != 2;
    std::string error;
    auto plugin = host::PluginInstance::create(library, config, &error);
    ASSERT_TRUE(plugin) << error;
    exercise(*plugin, round);
    alive.push_back(std::move(plugin));
    if (alive.size() > 5) alive.erase(alive.begin() + round % 5);
  }
}

}  // namespace

TEST(Lifetime, ManyInstancesCreatedProcessedAndDestroyed) {
  auto library = openLibrary();
  ASSERT_TRUE(library);
  createProcessDestroy(library, 20);  // caches and first-use allocations settle
  const size_t before = heapInUse();
  createProcessDestroy(library, 300);
  EXPECT_LT(heapInUse(), before + kAllowedGrowth) << "heap grew over 300 instances";
}

TEST(Lifetime, LibraryLoadedAndUnloadedRepeatedly) {
  const auto loadOnce = [] {
    auto library = openLibrary();
    ASSERT_TRUE(library);
    createProcessDestroy(library, 2);
  };
  for (int i = 0; i < 3; ++i) loadOnce();
  const size_t before = heapInUse();
  for (int i = 0; i < 30; ++i) loadOnce();
  EXPECT_LT(heapInUse(), before + kAllowedGrowth) << "heap grew over 30 loads";
}

TEST(Lifetime, EditorOpenedAndClosedManyTimes) {
  auto library = openLibrary();
  ASSERT_TRUE(library);
  std::string error;
  auto plugin = host::PluginInstance::create(library, {}, &error);
  ASSERT_TRUE(plugin) << error;
  if (!(plugin->effect()->flags & effFlagsHasEditor)) GTEST_SKIP() << "built without the editor";
  ParentWindow parent;
  if (!parent.valid()) GTEST_SKIP() << "no X display";

  const auto openIdleClose = [&](host::PluginInstance& p) {
    ASSERT_TRUE(p.editorOpen(parent.handle()));
    for (int i = 0; i < 3; ++i) p.editorIdle();
    p.editorClose();
    EXPECT_EQ(parent.childCount(), 0) << "the editor left a window behind";
  };
  for (int i = 0; i < 5; ++i) openIdleClose(*plugin);
  const size_t before = heapInUse();
  for (int i = 0; i < 100; ++i) openIdleClose(*plugin);
  EXPECT_LT(heapInUse(), before + kAllowedGrowth) << "heap grew over 100 editor openings";

  // Some hosts close the effect with its window still open.
  for (int i = 0; i < 10; ++i) {
    auto other = host::PluginInstance::create(library, {}, &error);
    ASSERT_TRUE(other) << error;
    ASSERT_TRUE(other->editorOpen(parent.handle()));
    other->editorIdle();
    other.reset();
  }
  EXPECT_EQ(parent.childCount(), 0) << "a closed effect left its window behind";
}

namespace {

// Smoothers and filters tuned for `rate`, whatever other instances did.
void expectOwnRate(const Lattice2& effect, float rate, const char* when) {
  const float coefficient = qvsp_smoother_coefficient(rate, 0.001f);
  for (int i = 0; i < Lattice2::kNumParams; ++i) {
    EXPECT_EQ(effect.smoother(i).attack_coef, coefficient) << when << ", rate " << rate;
    EXPECT_EQ(effect.smoother(i).release_coef, coefficient) << when << ", rate " << rate;
  }
  for (int channel = 0; channel < 2; ++channel)
    for (int band = 0; band < Lattice2::kNumBands; ++band)
      EXPECT_EQ(effect.band(channel, band).sample_rate, rate) << when << ", rate " << rate;
}

void processBlock(Lattice2& effect, int frames = 64) {
  thread_local AudioBuffers audio;
  effect.getAeffect()->processReplacing(effect.getAeffect(), audio.inputs, audio.outputs, frames);
}

}  // namespace

TEST(Lifetime, EachInstanceKeepsItsOwnSampleRate) {
  const float rates[3] = {44100.0f, 48000.0f, 96000.0f};
  EffectPtr effects[3] = {makeEffect({.sampleRate = rates[0]}),
                          makeEffect({.sampleRate = rates[1]}),
                          makeEffect({.sampleRate = rates[2]})};
  for (int i = 0; i < 3; ++i) expectOwnRate(*effects[i], rates[i], "after construction");

  // The host repeats each rate; the instances process in another order.
  for (int i = 0; i < 3; ++i) dispatch(*effects[i], effSetSampleRate, 0, 0, nullptr, rates[i]);
  for (int i : {1, 2, 0}) processBlock(*effects[i]);
  for (int i = 0; i < 3; ++i) expectOwnRate(*effects[i], rates[i], "after the host's rates");

  // One instance changes; the others process on without retuning.
  dispatch(*effects[0], effSetSampleRate, 0, 0, nullptr, 22050.0f);
  for (int i : {0, 1, 2}) processBlock(*effects[i]);
  expectOwnRate(*effects[0], 22050.0f, "after its own change");
  for (int i = 1; i < 3; ++i) expectOwnRate(*effects[i], rates[i], "after another's change");
}

// The last controller seen while learning is shared by the process: a
// controller that one instance saw can complete another instance's learn.
TEST(Lifetime, LastControllerIsSharedByInstances) {
  EffectPtr first = makeEffect(), second = makeEffect();
  for (Lattice2* e : {first.get(), second.get()}) {  // start from "none" in both
    e->toggleMidiLearn(0);
    MidiList twice;
    dispatch(*e, effProcessEvents, 0, 0, twice.controlChange(99, 0).controlChange(99, 0).events());
    e->toggleMidiLearn(0);
    e->toggleMidiLearn(0);
  }
  first->toggleMidiLearn(1);
  second->toggleMidiLearn(2);
  MidiList seven;
  seven.controlChange(7, 10);
  dispatch(*first, effProcessEvents, 0, 0, seven.events());
  EXPECT_TRUE(first->isLearning());
  dispatch(*second, effProcessEvents, 0, 0, seven.events());
  EXPECT_FALSE(second->isLearning());
  EXPECT_EQ(second->controllerOf(2), 7);
  // The completed learn used up the shared value: the first goes on learning.
  dispatch(*first, effProcessEvents, 0, 0, seven.events());
  EXPECT_TRUE(first->isLearning());
  EXPECT_EQ(first->controllerOf(1), Lattice2::kNoController);
}

// Hosts process different instances on different threads at the same time.
// A rate change applied by one must not tune another's smoothers.
TEST(Lifetime, InstancesOnParallelAudioThreadsKeepTheirOwnRate) {
  const float rates[2] = {44100.0f, 96000.0f};
  EffectPtr effects[2] = {makeEffect({.sampleRate = rates[0]}),
                          makeEffect({.sampleRate = rates[1]})};
  std::atomic<int> mistuned[2] = {0, 0};
  const auto run = [&](int i) {
    const float coefficient = qvsp_smoother_coefficient(rates[i], 0.001f);
    for (int block = 0; block < 20000; ++block) {
      dispatch(*effects[i], effSetSampleRate, 0, 0, nullptr, rates[i]);
      processBlock(*effects[i], 16);
      for (int s = 0; s < Lattice2::kNumParams; ++s)
        if (effects[i]->smoother(s).attack_coef != coefficient) {
          ++mistuned[i];
          break;
        }
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  EXPECT_EQ(mistuned[0].load(), 0) << "blocks run with another instance's smoother rate";
  EXPECT_EQ(mistuned[1].load(), 0) << "blocks run with another instance's smoother rate";
}
