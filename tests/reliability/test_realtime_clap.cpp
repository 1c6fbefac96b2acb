// SPDX-License-Identifier: ISC
// The CLAP build's audio-thread calls, process, flush and tail.get while
// active, must not allocate, free, lock or make system calls either:
// parameter events at offsets (the block split), program changes, MIDI
// moves and a completed learn, editor gestures and program choices handed
// over, the events
// reported back to the host, and a Bandwidth move telling the host the tail
// changed. The host side (our CLAP host) preallocates, so whatever the
// guard sees comes from the plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "clap/varnel_clap.h"
#include "host/clap_host.h"
#include "params/varnel_indexes.h"
#include "realtime_guard.h"

namespace realtime = varnel::realtime;
using varnel::host::ClapEventList;
using varnel::host::ClapInstance;
using varnel::host::ClapLibrary;

namespace {

struct Step {
  const char* what;
  void (*between)(ClapInstance&);  // on the main thread, not watched
  void (*events)(ClapEventList&);
  uint32_t frames;
};

varnel::clap::VarnelClap& adapter(ClapInstance& c) {
  return *varnel::clap::VarnelClap::from(c.plugin());
}

const Step kSteps[] = {
    {"first block", [](ClapInstance&) {}, [](ClapEventList&) {}, 512},
    {"editor's program choice handed over",
     [](ClapInstance& c) { adapter(c).editorSelectProgram(2); }, [](ClapEventList&) {}, 64},
    {"values at several offsets", [](ClapInstance&) {},
     [](ClapEventList& l) {
       l.paramValue(0, 15, 0.9).paramValue(17, 1, 0.2).paramValue(300, 14, 0.4);
     },
     512},
    {"program change mid-block", [](ClapInstance&) {},
     [](ClapEventList& l) { l.paramValue(40, varnel::clap::kProgramParamId, 6); }, 100},
    {"learn completes", [](ClapInstance& c) { adapter(c).toggleLearn(3); },
     [](ClapEventList& l) { l.midi(0, 0xB0, 21, 5).midi(9, 0xB2, 21, 6); }, 64},
    {"learned controller moves", [](ClapInstance&) {},
     [](ClapEventList& l) { l.midi(1, 0xB0, 21, 100).midi(2, 0x90, 60, 100); }, 1},
    {"editor gesture handed over",
     [](ClapInstance& c) {
       adapter(c).beginGesture(8);
       adapter(c).changeParameter(8, 0.3f);
       adapter(c).endGesture(8);
     },
     [](ClapEventList&) {}, 33},
    {"bypass on mid-block, the fade", [](ClapInstance&) {},
     [](ClapEventList& l) { l.paramValue(100, varnel::clap::kBypassParamId, 1.0); }, 512},
    {"bypassed", [](ClapInstance&) {}, [](ClapEventList&) {}, 512},
    {"bypass off: the bank restarts", [](ClapInstance&) {},
     [](ClapEventList& l) { l.paramValue(5, varnel::clap::kBypassParamId, 0.0); }, 500},
    {"Bandwidth moves the tail", [](ClapInstance&) {},
     [](ClapEventList& l) { l.paramValue(7, varnel::kBandwidth, 0.95); }, 128},
    {"strange events", [](ClapInstance&) {},
     [](ClapEventList& l) {
       l.paramValue(900, 999, 1.0).paramValue(3, 2, 1e300).gesture(0, 4, true);
     },
     16},
};

}  // namespace

TEST(RealtimeGuardClap, ProcessAndFlushNeitherAllocateNorLockNorCallTheSystem) {
  std::string error;
  auto library = ClapLibrary::fromEntry(&clap_entry, "linked", &error);
  ASSERT_TRUE(library) << error;
  for (clap_id layout : {0u, 1u, 2u}) {
    auto clap = ClapInstance::create(library, varnel::clap::kPluginId, &error);
    ASSERT_TRUE(clap) << error;
    const auto* config =
        clap->extension<clap_plugin_audio_ports_config_t>(kClapExtAudioPortsConfig);
    ASSERT_TRUE(config->select(clap->plugin(), layout));
    ASSERT_TRUE(clap->activate(48000.0, 1, 512));
    ASSERT_TRUE(clap->startProcessing());
    const uint32_t ins = layout == 0 ? 2 : 1;
    const uint32_t outs = layout == 1 ? 1 : 2;
    std::vector<float> buffer(4 * 512, 0.25f);
    float* inputs[2] = {buffer.data(), buffer.data() + 512};
    float* outputs[2] = {buffer.data() + 1024, buffer.data() + 1536};

    for (const Step& step : kSteps) {
      step.between(*clap);
      ClapEventList events;
      step.events(events);
      clap->clearOutputEvents();

      realtime::begin();
      const clap_process_status status =
          clap->process(inputs, ins, outputs, outs, step.frames, &events);
      clap->flush(&events);
      const std::optional<uint32_t> tail = clap->tailSamples();
      const realtime::Activity seen = realtime::end();
      EXPECT_TRUE(tail) << step.what;
      EXPECT_EQ(status, CLAP_PROCESS_CONTINUE) << step.what;
      EXPECT_TRUE(seen.none()) << "layout " << layout << ", " << step.what << ": "
                               << describe(seen);
      for (uint32_t i = 0; i < step.frames; ++i) ASSERT_TRUE(std::isfinite(outputs[0][i]));
    }
    // Hosts reset on the audio thread (transport jumps, before a bounce).
    realtime::begin();
    clap->plugin()->reset(clap->plugin());
    const realtime::Activity reset = realtime::end();
    EXPECT_TRUE(reset.none()) << "layout " << layout << ", reset: " << describe(reset);
    EXPECT_EQ(adapter(*clap).effect().controller(3), 21) << "the learn completed";
    EXPECT_GE(clap->requests().tailChanged.load(), 2) << "the Bandwidth moves reached the host";
    EXPECT_EQ(*clap->paramValue(varnel::clap::kProgramParamId), 6.0);
  }
}
