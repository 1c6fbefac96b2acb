// SPDX-License-Identifier: ISC
#include "tools/output_file.h"

#include <filesystem>
#include <system_error>

#include "tools/tool_error.h"

namespace varnel::tool {

// Wraps formats::AtomicFile so that each failing call throws ToolError with the file's own error
// text. refuseToOverwrite compares the two paths as files; an error such as an output that does
// not exist yet leaves equivalent() false and lets the run go on.
OutputFile::OutputFile(std::string path) : file_(std::move(path)) {
  if (!file_.ok()) throw ToolError(file_.error());
}

void OutputFile::write(const void* data, size_t size) {
  if (!file_.write(data, size)) throw ToolError(file_.error());
}

void OutputFile::commit() {
  if (!file_.commit()) throw ToolError(file_.error());
}

void refuseToOverwrite(const std::string& input, const std::string& output) {
  std::error_code error;
  if (std::filesystem::equivalent(input, output, error))
    throw ToolError(output + ": is the input file; refusing to overwrite it");
}

}  // namespace varnel::tool
