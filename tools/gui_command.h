// SPDX-License-Identifier: ISC
// varnel gui [--plugin PATH] [--scale 1|1.5|2] [--screenshot FILE.png]
//
// Opens Varnel's editor in a window of its own through the host loader, so
// the knobs can be tried without a DAW, and idles it at about 30 Hz until
// the window is closed. With --screenshot it shows the window, saves what
// the X server shows of it as a PNG and exits (works under Xvfb). --scale
// draws it for a high-density screen.
#pragma once

#include "tools/commands.h"

namespace varnel::tool {

// Parses its options like every other command (see command_line.h); bad
// input throws ToolError or UsageError.
int runGui(const CommandContext& ctx, Arguments args);

}  // namespace varnel::tool
