// SPDX-License-Identifier: ISC
#include "tools/parameter_table.h"

#include <cctype>
#include <cstdio>

#include "params/lattice2_parameter_manager.h"
#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Lower case without blanks: " 125Hz Gain" -> "125hzgain".
std::string simplified(std::string_view text) {
  // Answers the tool's questions about parameters through the plug-in's shared
  // Lattice2ParameterManager, adding only name matching and a range check. find() takes a short
  // index or a name compared after simplified(); plainToNormalized() refuses out-of-range values
  // with a message in the parameter's units before converting.
  std::string out;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// %g drops trailing zeros: 12 prints as "12" and 0.5 as "0.5".
std::string formatNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

int ParameterTable::find(std::string_view nameOrIndex) const {
  const std::string wanted = simplified(nameOrIndex);
  if (!wanted.empty() && wanted.find_first_not_of("0123456789") == std::string::npos) {
    // An index has at most two digits and lies below kCount; "17" or "007" falls through to the
    // error without trying names.
    if (wanted.size() <= 2 && std::stoi(wanted) < kCount) return std::stoi(wanted);
  } else {
    for (int i = 0; i < kCount; ++i) {
      // Zeroed and larger than the 8 bytes passed, so the short name stays terminated.
      char shortName[16] = {};
      manager().getName(i, shortName, 8);
      // Both the short and the long name match, so "125Hz" and "125Hz Gain" find the same index.
      if (wanted == simplified(shortName) || wanted == simplified(manager().getLongName(i)))
        return i;
    }
  }
  throw ToolError("unknown parameter '" + std::string(nameOrIndex) +
                  "' (use an index 0..16 or a name such as '125Hz', 'Low Pass', 'Bandwidth', "
                  "'Wet Level'; 'varnel info' lists them)");
}

std::string ParameterTable::longName(int index) const { return manager().getLongName(index); }

std::string ParameterTable::label(int index) const {
  char text[16] = {};
  manager().getLabel(index, text, 8);
  return text;
}

float ParameterTable::minimum(int index) const { return manager().getMinimum(index); }
float ParameterTable::maximum(int index) const { return manager().getMaximum(index); }

float ParameterTable::plainToNormalized(int index, float plain) const {
  const float low = minimum(index);
  const float high = maximum(index);
  // Written as a negated range test, so NaN, which fails both comparisons, is refused as well.
  if (!(plain >= low && plain <= high)) {
    const std::string unit = label(index).empty() ? "" : " " + label(index);
    std::string name = longName(index);
    // Long names may begin with blanks; the message trims them.
    name.erase(0, name.find_first_not_of(' '));
    throw ToolError(name + ": " + formatNumber(plain) + unit + " is out of range (" +
                    formatNumber(low) + ".." + formatNumber(high) + unit + ")");
  }
  return manager().plainToNormalized(index, plain);
}

float ParameterTable::normalizedToPlain(int index, float normalized) const {
  return manager().normalizedToPlain(index, normalized);
}

float ParameterTable::workingValue(int index, float normalized) const {
  // Goes through the plain value, so the result is the one the signal chain derives from the
  // normalized value.
  return manager().plainToWorking(index, manager().normalizedToPlain(index, normalized));
}

}  // namespace varnel::tool
