// SPDX-License-Identifier: ISC
#include "tools/command_options.h"

#include <thread>

namespace varnel::tool {

// Assembles each command's option rules: help and --plugin first, settings options on request,
// then the command's own. Picks a thread count from --jobs (1..256), else the cores.
std::vector<OptionRule> withCommonOptions(std::initializer_list<OptionRule> own, bool settings) {
  std::vector<OptionRule> rules{kHelpOption, kPluginOption};
  if (settings) rules.insert(rules.end(), std::begin(kSettingsOptions), std::end(kSettingsOptions));
  rules.insert(rules.end(), own);
  return rules;
}

int jobCount(const ParsedArguments& args) {
  if (args.has("--jobs"))
    return static_cast<int>(parseInteger(args.value("--jobs"), "--jobs", 1, 256));
  // max turns a reported core count of 0 into one thread.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace varnel::tool
