// SPDX-License-Identifier: ISC
// What CLAP hosts use around the processing itself: the controller pages
// they map onto hardware knobs ("clap.remote-controls") and the tail they
// keep processing for once the input falls silent ("clap.tail").
#pragma once

#include <cstdint>

#include "clap/clap_abi.h"
#include "plugin/effect.h"

namespace varnel::clap {

// The remote-controls table (under its id and its draft alias) and the tail
// table; null for other ids.
const void* workflowExtension(const clap_plugin_t* plugin, const char* id);

// Tells the host when the tail changes, which only a Bandwidth move does
// while active (the rate is fixed until the next activation).
class TailReporter {
 public:
  // Plug-in init (main thread): the host's tail extension, when it has one.
  void init(const clap_host_t* host);
  // Activation (main thread, nothing processing): the figure the host
  // reads from now on.
  void activate(const Effect& effect);
  // After a block's events (audio thread): calls the host's changed when
  // the figure differs from the last one it could read.
  void check(const Effect& effect);

 private:
  const clap_host_t* clapHost = nullptr;
  const clap_host_tail_t* hostTail = nullptr;
  // The Bandwidth value `samples` was worked out for; the figure is worked
  // out again only when the value moves.
  float bandwidth = -1.0f;
  uint32_t samples = 0;
};

}  // namespace varnel::clap
