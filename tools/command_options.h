// SPDX-License-Identifier: ISC
// Options several subcommands share, and helpers for their handling.
#pragma once

#include <initializer_list>
#include <vector>

#include "tools/command_line.h"

namespace varnel::tool {

constexpr OptionRule kHelpOption{"--help", false, "-h"};
constexpr OptionRule kPluginOption{"--plugin", true};
constexpr OptionRule kSettingsOptions[] = {
    {"--program", true}, {"--set", true}, {"--set-normalized", true}, {"--preset", true}};

// The shared options plus a command's own.
std::vector<OptionRule> withCommonOptions(std::initializer_list<OptionRule> own, bool settings);

// Threads to use: --jobs N, else the machine's cores.
int jobCount(const ParsedArguments& args);

}  // namespace varnel::tool
