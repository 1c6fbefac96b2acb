// SPDX-License-Identifier: ISC
// The VST 3 build's process must not allocate, free, lock or make system
// calls: parameter points at offsets (the block split), a program change, a
// learn completed through mapped controllers, a learned controller's move,
// strange ids and values, and the output changes reported back. Our VST 3
// host preallocates its queues, so whatever the guard sees comes from the
// plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/vst3_host.h"
#include "realtime_guard.h"
#include "vst3/varnel_vst3.h"

namespace realtime = varnel::realtime;
using varnel::host::Vst3Instance;
using varnel::host::Vst3ParamChanges;
namespace vst3 = varnel::vst3;

namespace {

// Controller 21 as a parameter id, the base plus the controller number; its points carry the
// controller value over 127, so value 100 is sent as 100 / 127.0.
constexpr v3_param_id kCc21 = vst3::kMidiControllerParamBase + 21;

// between runs on the main thread outside the watch, points fills the block's incoming changes,
// and frames is the block length; the last step uses 0 to send parameters only.
struct Step {
  const char* what;
  void (*between)(Vst3Instance&);  // on the main thread, not watched
  void (*points)(Vst3ParamChanges&);
  int32_t frames;
};

// Reaches the plug-in's own object behind the component, so steps can start a learn or a gesture
// and the test can read the bound controller.
vst3::VarnelVst3& adapter(Vst3Instance& i) {
  return *vst3::VarnelVst3::fromInterface(i.component());
}

// Steps run in order and build on each other: the learn started in "learn completes" is what
// "learned controller moves" then drives.
const Step kSteps[] = {
    {"first block", [](Vst3Instance&) {}, [](Vst3ParamChanges&) {}, 512},
    {"values at several offsets", [](Vst3Instance&) {},
     [](Vst3ParamChanges& c) {
       // Parameter 1 gets points at offsets 17 and 301, so the block is split more than once.
       c.add(15, 0, 0.9).add(1, 17, 0.2).add(14, 300, 0.4).add(1, 301, 0.5);
     },
     512},
    {"program change mid-block", [](Vst3Instance&) {},
     [](Vst3ParamChanges& c) { c.add(vst3::kProgramParamId, 40, 6 / 11.0); }, 100},
    {"learn completes", [](Vst3Instance& i) { adapter(i).toggleLearn(3); },
     [](Vst3ParamChanges& c) { c.add(kCc21, 0, 5 / 127.0).add(kCc21, 9, 6 / 127.0); }, 64},
    {"learned controller moves", [](Vst3Instance&) {},
     [](Vst3ParamChanges& c) { c.add(kCc21, 1, 100 / 127.0); }, 1},
    {"editor gesture before the block",
     [](Vst3Instance& i) {
       // The gesture happens before the watch starts, and its hand-over is consumed inside the
       // next watched process.
       adapter(i).beginGesture(8);
       adapter(i).changeParameter(8, 0.3f);
       adapter(i).endGesture(8);
     },
     [](Vst3ParamChanges&) {}, 33},
    {"bypass on mid-block, the fade", [](Vst3Instance&) {},
     [](Vst3ParamChanges& c) { c.add(vst3::kBypassParamId, 100, 1.0); }, 512},
    {"bypassed", [](Vst3Instance&) {}, [](Vst3ParamChanges&) {}, 512},
    {"bypass off: the bank restarts", [](Vst3Instance&) {},
     [](Vst3ParamChanges& c) { c.add(vst3::kBypassParamId, 5, 0.0); }, 500},
    {"strange points", [](Vst3Instance&) {},
     [](Vst3ParamChanges& c) { c.add(999, 900, 1.0).add(2, 3, 1e300).add(4, -7, std::nan("")); },
     16},
    {"parameters only", [](Vst3Instance&) {}, [](Vst3ParamChanges& c) { c.add(5, 0, 0.5); }, 0},
};

}  // namespace

TEST(RealtimeGuardVst3, ProcessNeitherAllocatesNorLocksNorCallsTheSystem) {
  auto module = varnel::host::Vst3Module::fromFactory(GetPluginFactory());
  // Inputs by outputs: stereo, mono, and mono to both.
  const int layouts[][2] = {{2, 2}, {1, 1}, {1, 2}};
  for (const auto& layout : layouts) {
    std::string error;
    auto plugin = Vst3Instance::create(module, vst3::kClassId, &error);
    ASSERT_TRUE(plugin) << error;
    ASSERT_TRUE(plugin->setLayout(layout[0], layout[1]));
    ASSERT_TRUE(plugin->start(48000.0, 512));
    // One block of 4 × 512 floats at 0.25: the first two slices are inputs, the last two outputs.
    std::vector<float> buffer(4 * 512, 0.25f);
    float* inputs[2] = {buffer.data(), buffer.data() + 512};
    float* outputs[2] = {buffer.data() + 1024, buffer.data() + 1536};

    for (const Step& step : kSteps) {
      step.between(*plugin);
      // Both lists are built before begin, so their construction is not counted against the
      // plug-in.
      Vst3ParamChanges points, out;
      step.points(points);

      realtime::begin();
      const v3_result result =
          plugin->process(inputs, layout[0], outputs, layout[1], step.frames, &points, &out);
      const realtime::Activity seen = realtime::end();
      EXPECT_EQ(result, V3_OK) << step.what;
      EXPECT_TRUE(seen.none()) << "layout " << layout[0] << "x" << layout[1] << ", " << step.what
                               << ": " << describe(seen);
      // Only the first output channel is checked, and a 0-frame block checks nothing.
      for (int32_t i = 0; i < step.frames; ++i) ASSERT_TRUE(std::isfinite(outputs[0][i]));
    }
    // Controller 21, bound to parameter 3 by the learn step, must still be bound after every later
    // step.
    EXPECT_EQ(adapter(*plugin).effect().controller(3), 21) << "the learn completed";
    EXPECT_DOUBLE_EQ(plugin->parameterValue(vst3::kProgramParamId), 6 / 11.0);
  }
}
