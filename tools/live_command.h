// SPDX-License-Identifier: ISC
// varnel live: Varnel as a JACK application, with its editor in a window of
// its own (or headless with --no-gui), until Ctrl+C, SIGTERM, the window is
// closed or the JACK server goes away.
#pragma once

#include "tools/commands.h"

namespace varnel::tool {

// Parses its options like every other command (see command_line.h); bad
// input throws ToolError or UsageError.
int runLive(const CommandContext& ctx, Arguments args);

}  // namespace varnel::tool
