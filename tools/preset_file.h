// SPDX-License-Identifier: ISC
// VST 2 preset files as the tool reads them: the format itself lives in
// formats/preset_file.h, shared with the plug-ins; here a refused file is a
// ToolError like every other failure of the tool.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/preset_file.h"
#include "vst2base/aeffect.h"

namespace varnel::tool {

constexpr VstInt32 kVarnelId = formats::kPresetPluginId;

using formats::encodeBankFile;
using formats::encodeProgramFile;
using formats::fourCCText;
using formats::PresetFile;

// Parses a whole file; throws ToolError with a message that starts with
// `where` and names the offending field.
PresetFile parsePresetFile(std::span<const uint8_t> bytes, const std::string& where);
PresetFile readPresetFile(const std::string& path);

}  // namespace varnel::tool
