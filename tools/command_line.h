// SPDX-License-Identifier: ISC
// A small command-line parser: each subcommand lists the options it takes;
// options may be written "--name value" or "--name=value", and keep their
// order (so "--set" and "--set-normalized" apply as written).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::tool {

struct OptionRule {
  std::string_view name;  // "--program"
  bool takesValue = false;
  std::string_view alias = {};  // "-o"
};

struct ParsedArguments {
  std::vector<std::string> positionals;
  std::vector<std::pair<std::string, std::string>> options;  // (name, value) in order

  bool has(std::string_view name) const;
  // The last value given, or `fallback`.
  std::string value(std::string_view name, const std::string& fallback = {}) const;
};

// Throws UsageError for an unknown option or a missing value. A lone "--"
// ends the options; everything after it is positional.
ParsedArguments parseArguments(std::span<const std::string> args,
                               std::span<const OptionRule> rules);

// Strict number parsing for option values: the whole text must be a number
// within [low, high]; throws UsageError naming the option otherwise.
long parseInteger(const std::string& text, std::string_view option, long low, long high);
double parseReal(const std::string& text, std::string_view option, double low, double high);

}  // namespace varnel::tool
