// SPDX-License-Identifier: ISC
#include "tools/command_line.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/tool_error.h"

namespace varnel::tool {

// Parses subcommand arguments against a list of option rules and converts option values into
// bounded numbers. parseArguments walks the arguments once and records each option under its
// rule's main name, with its value, in the order given. has and value search that ordered list;
// value keeps the last match, so a repeated option overrides earlier ones. parseInteger and
// parseReal throw UsageError naming the option unless the whole text is a number in range.
bool ParsedArguments::has(std::string_view name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

std::string ParsedArguments::value(std::string_view name, const std::string& fallback) const {
  std::string result = fallback;
  for (const auto& option : options)
    if (option.first == name) result = option.second;
  return result;
}

ParsedArguments parseArguments(std::span<const std::string> args,
                               std::span<const OptionRule> rules) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is shorter than two characters and so is kept as a positional, as is anything not
    // starting with a dash and everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.positionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Split at the first '=' only: "--set=gain=3" gives name "--set" and value "gain=3".
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionRule* rule = nullptr;
    // Matches on name or alias. The option is stored under the rule's name, so "-h" is recorded as
    // "--help".
    for (const OptionRule& candidate : rules)
      if (name == candidate.name || (!candidate.alias.empty() && name == candidate.alias))
        rule = &candidate;
    if (!rule) throw UsageError("unknown option " + name);
    std::string value;
    if (rule->takesValue) {
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        // The next argument is consumed as the value even if it starts with a dash.
        value = args[++i];
      } else {
        throw UsageError("option " + name + " needs a value");
      }
    } else if (equals != std::string::npos) {
      throw UsageError("option " + name + " takes no value");
    }
    parsed.options.emplace_back(std::string(rule->name), value);
  }
  return parsed;
}

long parseInteger(const std::string& text, std::string_view option, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Leading whitespace is refused explicitly because strtol would skip it; end must reach the
  // terminator, so "12x" fails; errno catches overflow before the range check.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0' ||
      errno != 0 || value < low || value > high)
    throw UsageError(std::string(option) + " wants a whole number " + std::to_string(low) + ".." +
                     std::to_string(high) + ", not '" + text + "'");
  return value;
}

double parseReal(const std::string& text, std::string_view option, double low, double high) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end != '\0' ||
      errno != 0 || !std::isfinite(value) || value < low || value > high) {
    char range[64];
    std::snprintf(range, sizeof range, "%g..%g", low, high);
    throw UsageError(std::string(option) + " wants a number " + range + ", not '" + text + "'");
  }
  return value;
}

}  // namespace varnel::tool
