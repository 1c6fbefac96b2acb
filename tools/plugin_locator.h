// SPDX-License-Identifier: ISC
// Finding varnel.so: an explicit --plugin path, else next to the tool (the
// build tree keeps the tool in tools/ below the plug-in), else the install
// locations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/plugin_host.h"

namespace varnel::tool {

// The places looked at, in order, for a tool running from `executablePath`.
std::vector<std::string> pluginSearchPaths(const std::string& executablePath);

// Opens `requested` if given, else the first plug-in found. Throws ToolError.
std::shared_ptr<host::PluginLibrary> openPlugin(const std::string& requested,
                                                const std::string& executablePath);

}  // namespace varnel::tool
