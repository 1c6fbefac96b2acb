// SPDX-License-Identifier: ISC
// An output written to a temporary file beside its final path and renamed
// over it only on commit(), so a failed or interrupted run never leaves a
// half-written file. Destroying an uncommitted OutputFile removes the
// temporary file. The tool's face of formats::AtomicFile: failures throw.
#pragma once

#include <string>

#include "formats/atomic_file.h"

namespace varnel::tool {

class OutputFile {
 public:
  // Throws ToolError when the directory is not writable.
  explicit OutputFile(std::string path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  int fd() const { return file_.fd(); }
  const std::string& path() const { return file_.path(); }
  void write(const void* data, size_t size);  // throws ToolError
  // Closes and renames the temporary file to the final path.
  void commit();

 private:
  formats::AtomicFile file_;
};

// Throws ToolError when `output` names the same file as `input` (also
// through links), so no command ever writes over its own input.
void refuseToOverwrite(const std::string& input, const std::string& output);

}  // namespace varnel::tool
