// SPDX-License-Identifier: ISC
#include "tools/preset_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/tool_error.h"

namespace varnel::tool {

// Rethrows the shared format's PresetFileError as a ToolError with the same message, so callers
// catch one error type.
PresetFile parsePresetFile(std::span<const uint8_t> bytes, const std::string& where) {
  try {
    return formats::parsePresetFile(bytes, where);
  } catch (const formats::PresetFileError& e) {
    throw ToolError(e.what());
  }
}

PresetFile readPresetFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // The reason for a failed open comes from errno.
  if (!file) throw ToolError(path + ": cannot open (" + std::strerror(errno) + ")");
  // The whole file is read into memory, then parsed with its path as `where`.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  if (file.bad()) throw ToolError(path + ": read error");
  return parsePresetFile(bytes, path);
}

}  // namespace varnel::tool
