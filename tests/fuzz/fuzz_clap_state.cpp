// SPDX-License-Identifier: ISC
// CLAP state loading: arbitrary bytes handed to the plug-in's state.load
// through a stream that moves a few bytes a call, while deactivated or
// active. A refused load must leave the saved state as it was; an accepted
// one must save a state that loads again to the same bytes, with every
// parameter in 0..1 and finite audio.
// Input: one mode byte (bits 0-3: bytes per read, 0 for all at once; bit 4:
// write a correct checksum over the bytes first, so mutations reach past it;
// bit 5: load while active; bit 6: load through "clap.state-context" for a
// preset, which takes only the saved current program), then the state.
#include <cmath>
#include <cstring>
#include <vector>

#include "clap/varnel_clap.h"
#include "formats/state_blob.h"
#include "fuzz_support.h"
#include "host/clap_host.h"
#include "tests/support/state_versions.h"

using namespace varnel::fuzz;

namespace {

std::shared_ptr<varnel::host::ClapLibrary> library() {
  static auto lib = varnel::host::ClapLibrary::fromEntry(&clap_entry, "fuzz", nullptr);
  return lib;
}

std::vector<uint8_t> save(const varnel::host::ClapInstance& clap) {
  std::vector<uint8_t> data;
  check(clap.saveState(&data), "saving failed");
  return data;
}

// Two instances made once (making one is far slower than a load), each put
// back into the same fresh state before every input.
struct Instance {
  std::unique_ptr<varnel::host::ClapInstance> clap =
      varnel::host::ClapInstance::create(library(), varnel::clap::kPluginId, nullptr);
  std::vector<uint8_t> fresh = save(*clap);

  varnel::host::ClapInstance& reset(bool active) {
    if (clap->isActive()) clap->deactivate();
    check(clap->loadState(fresh), "the fresh state did not load");
    if (active) check(clap->activate(44100.0, 1, 256), "activate failed");
    return *clap;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  const uint8_t mode = input.u8();
  const size_t step = (mode & 15) == 0 ? SIZE_MAX : (mode & 15);
  std::vector<uint8_t> state = input.rest();
  if (mode & 0x10) varnel::test::repairChecksum(state);

  static Instance primary, secondary;
  varnel::host::ClapInstance* clap = &primary.reset(mode & 0x20);
  const std::vector<uint8_t> before = save(*clap);
  const bool accepted = (mode & 0x40) ? clap->loadStateFor(kClapStateContextForPreset, state, step)
                                      : clap->loadState(state, step);
  const std::vector<uint8_t> after = save(*clap);
  if (!accepted) {
    check(after == before, "a refused state changed the plug-in");
  } else {
    varnel::host::ClapInstance* again = &secondary.reset(false);
    check(again->loadState(after, 3), "a saved state did not load");
    check(save(*again) == after, "a saved state did not load to the same bytes");
  }
  for (clap_id id = 0; id < 17; ++id) {
    const double v = *clap->paramValue(id);
    check(v >= 0.0 && v <= 1.0, "a parameter left 0..1");
  }
  if (!clap->isActive()) clap->activate(44100.0, 1, 256);
  float left[67] = {}, right[67] = {};
  left[0] = right[0] = 1.0f;
  float* channels[2] = {left, right};
  clap->process(channels, 2, channels, 2, 67);
  for (int i = 0; i < 67; ++i)
    check(std::isfinite(left[i]) && std::isfinite(right[i]), "the audio is not finite");
  return 0;
}
