// SPDX-License-Identifier: ISC
// The subcommands of `varnel`. Each takes the arguments after its name,
// writes its report to ctx.out and returns the exit code; bad input throws
// ToolError (exit 1) or UsageError (exit 2), which main() prints as one line.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace varnel::tool {

struct CommandContext {
  std::ostream& out;
  std::string executablePath;  // for finding the plug-in next to the tool
};

using Arguments = std::span<const std::string>;

int runInfo(const CommandContext& ctx, Arguments args);
int runRender(const CommandContext& ctx, Arguments args);
int runPlot(const CommandContext& ctx, Arguments args);
int runPreset(const CommandContext& ctx, Arguments args);
int runDemo(const CommandContext& ctx, Arguments args);

}  // namespace varnel::tool
