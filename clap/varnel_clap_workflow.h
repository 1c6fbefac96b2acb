// What CLAP hosts use around the processing itself: the controller pages
// they map onto hardware knobs ("clap.remote-controls").
#pragma once

#include "clap/clap_abi.h"

namespace varnel::clap {

// The remote-controls table (under its id and its draft alias); null for
// other ids.
const void* workflowExtension(const clap_plugin_t* plugin, const char* id);

}  // namespace varnel::clap
