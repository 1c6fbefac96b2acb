// SPDX-License-Identifier: ISC
// What the user asks the plug-in to be set to: a preset file, a program,
// and parameter values. Parsed and checked before any audio is touched, then
// applied to each plug-in instance the same way.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/plugin_host.h"
#include "tools/command_line.h"
#include "tools/parameter_table.h"
#include "tools/preset_file.h"

namespace varnel::tool {

struct ParameterAssignment {
  int index = 0;
  float normalized = 0.0f;
};

// "NAME=VALUE": the value in the parameter's own units (dB, bandwidth; a
// trailing "dB" is allowed), or normalized 0..1 when `normalized`.
ParameterAssignment parseAssignment(std::string_view text, bool normalized,
                                    const ParameterTable& table);

struct SettingsRequest {
  std::string program;     // number or name; empty keeps the plug-in's
  std::string presetPath;  // .fxp or .fxb; empty for none
  std::vector<ParameterAssignment> assignments;
};

// From --program, --preset, --set and --set-normalized (in command-line order).
SettingsRequest settingsFromArguments(const ParsedArguments& args, const ParameterTable& table);

struct PluginSettings {
  std::shared_ptr<const PresetFile> preset;
  std::string presetPath;
  int program = -1;  // -1: keep
  std::vector<ParameterAssignment> assignments;
};

// Reads the preset and resolves the program against a live instance, which
// is left set up. Applied in this order: a bank preset, the program, a
// program preset, the parameter values. Throws ToolError.
PluginSettings resolveSettings(host::PluginInstance& probe, const SettingsRequest& request);
void applySettings(host::PluginInstance& plugin, const PluginSettings& settings);

// Loads a preset into the plug-in; throws ToolError (naming `where`) when
// its sizes do not fit the plug-in or the plug-in refuses it.
void applyPreset(host::PluginInstance& plugin, const PresetFile& preset, const std::string& where);

// A program by number (0-based) or by name, any case. Throws ToolError.
int findProgram(host::PluginInstance& plugin, const std::string& numberOrName);

// "3 Mids Scoop", plus " (modified)" when parameters were set.
std::string settingsLabel(host::PluginInstance& plugin, const PluginSettings& settings);

}  // namespace varnel::tool
