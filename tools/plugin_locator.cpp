// SPDX-License-Identifier: ISC
#include "tools/plugin_locator.h"

#include <cstdlib>
#include <filesystem>

#include "tools/tool_error.h"

namespace varnel::tool {

namespace {
// Finds and loads the plug-in's shared library. With no path given, it tries the executable's
// folder, then its parent, the parent's lib/vst, ~/.vst and the two system VST folders, in that
// order, takes the first regular file, and lists every path it tried when none fits. A path the
// user gives is only checked to exist. Either way the path is made absolute before
// host::PluginLibrary::open loads it.
constexpr const char* kFileName = "varnel.so";
}

std::vector<std::string> pluginSearchPaths(const std::string& executablePath) {
  std::vector<std::string> paths;
  // An empty executable path skips the three candidates relative to it.
  if (!executablePath.empty()) {
    const std::filesystem::path dir = std::filesystem::path(executablePath).parent_path();
    paths.push_back((dir / kFileName).string());
    paths.push_back((dir.parent_path() / kFileName).string());
    // Installed together: bin/varnel beside lib/vst/varnel.so (the package,
    // a system install under any prefix, the unpacked tarball).
    paths.push_back((dir.parent_path() / "lib" / "vst" / kFileName).string());
  }
  if (const char* home = std::getenv("HOME"); home && *home)
    paths.push_back((std::filesystem::path(home) / ".vst" / kFileName).string());
  paths.push_back(std::string("/usr/local/lib/vst/") + kFileName);
  paths.push_back(std::string("/usr/lib/vst/") + kFileName);
  return paths;
}

std::shared_ptr<host::PluginLibrary> openPlugin(const std::string& requested,
                                                const std::string& executablePath) {
  std::string path = requested;
  if (path.empty()) {
    std::string tried;
    for (const std::string& candidate : pluginSearchPaths(executablePath)) {
      std::error_code error;
      // An error while checking counts as not found, and the candidate joins the list in the
      // message.
      if (std::filesystem::is_regular_file(candidate, error)) {
        path = candidate;
        break;
      }
      tried += (tried.empty() ? "" : ", ") + candidate;
    }
    if (path.empty())
      throw ToolError("cannot find varnel.so (looked at " + tried +
                      "); build it, install it, or pass --plugin PATH");
  } else if (std::error_code error; !std::filesystem::exists(path, error)) {
    throw ToolError(path + ": no such plug-in file");
  }
  // dlopen searches the library path for a name without a slash; the
  // user means a file.
  std::error_code absoluteError;
  path = std::filesystem::absolute(path, absoluteError).string();
  std::string error;
  auto library = host::PluginLibrary::open(path, &error);
  if (!library) throw ToolError("cannot load the plug-in: " + error);
  return library;
}

}  // namespace varnel::tool
