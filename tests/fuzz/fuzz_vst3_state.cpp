// SPDX-License-Identifier: ISC
// VST 3 state loading: arbitrary bytes handed to the component's setState
// (then the controller's setComponentState, as hosts do) through a stream
// that moves a few bytes a call, while inactive or processing. A refused
// state must leave the saved state as it was; an accepted one must save a
// state that loads again to the same bytes, with every parameter in 0..1
// and finite audio.
// Input: one mode byte (bits 0-3: bytes per read, 0 for all at once; bit 4:
// write a correct checksum over the bytes first, so mutations reach past it;
// bit 5: load while processing; bit 6: the bytes are XORed over a valid
// state, so short inputs reach deep into it), then the bytes.
#include <cmath>
#include <vector>

#include "formats/state_blob.h"
#include "fuzz_support.h"
#include "host/vst3_host.h"
#include "tests/support/state_versions.h"
#include "vst3/varnel_vst3.h"

using namespace varnel::fuzz;
using varnel::host::Vst3Instance;

namespace {

std::vector<uint8_t> save(const Vst3Instance& plugin) {
  std::vector<uint8_t> data;
  check(plugin.saveState(&data), "saving failed");
  return data;
}

// Instances made once, each put back into the same fresh state before every
// input.
struct Instance {
  std::unique_ptr<Vst3Instance> plugin = Vst3Instance::create(
      varnel::host::Vst3Module::fromFactory(GetPluginFactory()), varnel::vst3::kClassId, nullptr);
  std::vector<uint8_t> fresh = save(*plugin);

  Vst3Instance& reset(bool processing) {
    plugin->stop();
    check(plugin->loadState(fresh) == V3_OK, "the fresh state did not load");
    if (processing) check(plugin->start(44100.0, 256), "start failed");
    return *plugin;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  const uint8_t mode = input.u8();
  static Instance primary, secondary;
  std::vector<uint8_t> state = input.rest();
  if (mode & 0x40) {
    std::vector<uint8_t> over = primary.fresh;
    for (size_t i = 0; i < state.size() && i < over.size(); ++i) over[i] ^= state[i];
    state = over;
  }
  if (mode & 0x10) varnel::test::repairChecksum(state);

  Vst3Instance* plugin = &primary.reset(mode & 0x20);
  const std::vector<uint8_t> before = save(*plugin);
  const bool accepted = plugin->loadState(state, mode & 15) == V3_OK;
  const std::vector<uint8_t> after = save(*plugin);
  if (!accepted) {
    check(after == before, "a refused state changed the plug-in");
  } else {
    Vst3Instance* again = &secondary.reset(false);
    check(again->loadState(after, 3) == V3_OK, "a saved state did not load");
    check(save(*again) == after, "a saved state did not load to the same bytes");
  }
  for (v3_param_id id = 0; id <= varnel::vst3::kProgramParamId; ++id) {
    const double v = plugin->parameterValue(id);
    check(v >= 0.0 && v <= 1.0, "a parameter left 0..1");
  }
  plugin->stop();
  plugin->start(44100.0, 256);
  float left[67] = {}, right[67] = {};
  left[0] = right[0] = 1.0f;
  float* channels[2] = {left, right};
  plugin->process(channels, 2, channels, 2, 67);
  for (int i = 0; i < 67; ++i)
    check(std::isfinite(left[i]) && std::isfinite(right[i]), "the audio is not finite");
  return 0;
}
