// SPDX-License-Identifier: ISC
#include "tools/plugin_settings.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/tool_error.h"

namespace varnel::tool {

namespace {

// Trims spaces only, not tabs, and lowercases each byte through unsigned char; empty or all-space
// text gives an empty string, e.g. "  Mids " gives "mids".
std::string lowerTrimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  const size_t last = text.find_last_not_of(' ');
  std::string out;
  if (first == std::string_view::npos) return out;
  for (char c : text.substr(first, last - first + 1))
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Throws when the chunk's length differs from the length the plug-in reports for the same kind of
// chunk.
void requireSize(const std::vector<uint8_t>& chunk, size_t expected, const std::string& where,
                 const char* what) {
  if (chunk.size() != expected)
    throw ToolError(where + ": chunk is " + std::to_string(chunk.size()) + " bytes, a Varnel " +
                    what + " is " + std::to_string(expected));
}

// Needs exactly one value per parameter. Values are checked and set one by one, so a bad value at
// index i leaves the earlier ones already set. The negated range test also refuses NaN.
void applyValues(host::PluginInstance& plugin, const PresetFile::ParameterProgram& program,
                 const std::string& where) {
  if (program.values.size() != static_cast<size_t>(plugin.numParams()))
    throw ToolError(where + ": holds " + std::to_string(program.values.size()) +
                    " parameter values, Varnel has " + std::to_string(plugin.numParams()));
  for (size_t i = 0; i < program.values.size(); ++i) {
    const float value = program.values[i];
    if (!(value >= 0.0f && value <= 1.0f))
      throw ToolError(where + ": parameter " + std::to_string(i) + " has value " +
                      std::to_string(value) + ", outside 0..1");
    plugin.setParameter(static_cast<VstInt32>(i), value);
  }
  plugin.setProgramName(program.name);
}

}  // namespace

// Splits at the first '='; everything after it is the value, even if it holds another '='.
ParameterAssignment parseAssignment(std::string_view text, bool normalized,
                                    const ParameterTable& table) {
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos)
    throw UsageError("'" + std::string(text) + "' is not NAME=VALUE");
  ParameterAssignment assignment;
  assignment.index = table.find(text.substr(0, equals));

  std::string valueText(text.substr(equals + 1));
  const std::string lower = lowerTrimmed(valueText);
  // A trailing "dB" in any case is cut only in plain mode, and only when more than the unit is
  // left. For "-6 dB" the last character outside " dDbB" is the '6', so "-6" remains.
  if (!normalized && lower.size() > 2 && lower.ends_with("db"))
    valueText = valueText.substr(0, valueText.find_last_not_of(" dDbB") + 1);
  char* end = nullptr;
  // errno is cleared so a range error from strtof is not confused with an older one; `end` makes
  // trailing text such as "3x" fail.
  errno = 0;
  const float value = std::strtof(valueText.c_str(), &end);
  if (valueText.empty() || *end != '\0' || errno != 0 || !std::isfinite(value))
    throw UsageError("'" + std::string(text) + "': the value is not a number");
  if (normalized) {
    if (value < 0.0f || value > 1.0f)
      throw ToolError("'" + std::string(text) + "': a normalized value must lie in 0..1");
    assignment.normalized = value;
  } else {
    assignment.normalized = table.plainToNormalized(assignment.index, value);
  }
  return assignment;
}

SettingsRequest settingsFromArguments(const ParsedArguments& args, const ParameterTable& table) {
  SettingsRequest request;
  request.program = args.value("--program");
  request.presetPath = args.value("--preset");
  // Assignments keep command-line order, and applySettings sets them in that order, so a later
  // --set of the same parameter wins.
  for (const auto& [name, value] : args.options) {
    if (name == "--set") request.assignments.push_back(parseAssignment(value, false, table));
    if (name == "--set-normalized")
      request.assignments.push_back(parseAssignment(value, true, table));
  }
  return request;
}

int findProgram(host::PluginInstance& plugin, const std::string& numberOrName) {
  const int count = plugin.numPrograms();
  const std::string wanted = lowerTrimmed(numberOrName);
  char* end = nullptr;
  const long number = std::strtol(wanted.c_str(), &end, 10);
  // Only text that is wholly an integer counts as a number, so a program whose name is digits
  // alone is reached by number; an out-of-range number is refused, not matched by name.
  if (!wanted.empty() && *end == '\0') {
    if (number >= 0 && number < count) return static_cast<int>(number);
    throw ToolError("no program " + numberOrName + " (programs are 0.." +
                    std::to_string(count - 1) + ")");
  }
  std::string names;
  for (int i = 0; i < count; ++i) {
    const std::string name = plugin.programNameIndexed(i);
    // Both sides are space-trimmed and lowercased, so "mids scoop " matches "Mids Scoop".
    if (lowerTrimmed(name) == wanted) return i;
    names += (i ? ", " : "") + name;
  }
  throw ToolError("unknown program '" + numberOrName + "' (0.." + std::to_string(count - 1) +
                  " or one of: " + names + ")");
}

void applyPreset(host::PluginInstance& plugin, const PresetFile& preset, const std::string& where) {
  const bool bank = preset.kind == PresetFile::Kind::Bank;
  if (preset.opaque) {
    // getChunk(!bank) passes true for a program preset and false for a bank, and the preset's
    // chunk must have the size of the chunk the plug-in returns.
    requireSize(preset.chunk, plugin.getChunk(!bank).size(), where, bank ? "bank" : "program");
    if (plugin.setChunk(preset.chunk, !bank) == 0)
      throw ToolError(where + ": the plug-in refused the chunk");
  } else if (!bank) {
    applyValues(plugin, preset.programs.front(), where);
  } else {
    if (preset.programs.size() != static_cast<size_t>(plugin.numPrograms()))
      throw ToolError(where + ": holds " + std::to_string(preset.programs.size()) +
                      " programs, Varnel has " + std::to_string(plugin.numPrograms()));
    // Each program is selected in turn to receive its values; the program that was current before
    // is restored afterwards.
    const VstInt32 current = plugin.getProgram();
    for (size_t i = 0; i < preset.programs.size(); ++i) {
      plugin.setProgram(static_cast<VstInt32>(i));
      applyValues(plugin, preset.programs[i], where + " (program " + std::to_string(i) + ")");
    }
    plugin.setProgram(current);
  }
  // A bank's stored current program, when in range, then replaces the restored one, for opaque
  // banks too.
  if (bank && preset.currentProgram >= 0 && preset.currentProgram < plugin.numPrograms())
    plugin.setProgram(preset.currentProgram);
}

void applySettings(host::PluginInstance& plugin, const PluginSettings& settings) {
  // Order matters: a bank rewrites and may rename every program, so it comes before the program is
  // chosen; a program preset then loads into that program; assignments come last and override
  // preset values.
  const bool bankPreset = settings.preset && settings.preset->kind == PresetFile::Kind::Bank;
  if (bankPreset) applyPreset(plugin, *settings.preset, settings.presetPath);
  if (settings.program >= 0) plugin.setProgram(settings.program);
  if (settings.preset && !bankPreset) applyPreset(plugin, *settings.preset, settings.presetPath);
  for (const ParameterAssignment& assignment : settings.assignments)
    plugin.setParameter(assignment.index, assignment.normalized);
}

PluginSettings resolveSettings(host::PluginInstance& probe, const SettingsRequest& request) {
  PluginSettings settings;
  settings.presetPath = request.presetPath;
  settings.assignments = request.assignments;
  if (!request.presetPath.empty())
    settings.preset = std::make_shared<PresetFile>(readPresetFile(request.presetPath));
  // Program names are looked up after a bank preset has renamed them.
  if (settings.preset && settings.preset->kind == PresetFile::Kind::Bank)
    applyPreset(probe, *settings.preset, settings.presetPath);
  if (!request.program.empty()) settings.program = findProgram(probe, request.program);
  // The probe gets the settings every instance will get, so a preset that does not fit fails here,
  // before any audio.
  applySettings(probe, settings);
  return settings;
}

std::string settingsLabel(host::PluginInstance& plugin, const PluginSettings& settings) {
  // Reads the current program, so call it after the settings are applied.
  std::string label = std::to_string(plugin.getProgram()) + " " + plugin.programName();
  if (!settings.assignments.empty()) label += " (modified)";
  return label;
}

}  // namespace varnel::tool
