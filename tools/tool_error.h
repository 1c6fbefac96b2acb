// SPDX-License-Identifier: ISC
// Errors the command-line tool reports: one line saying what is wrong and
// where. main() prints the message and exits non-zero.
#pragma once

#include <stdexcept>
#include <string>

namespace varnel::tool {

// Bad input or a failed operation: exit code 1.
class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A malformed command line (unknown option, missing argument): exit code 2.
class UsageError : public ToolError {
 public:
  using ToolError::ToolError;
};

}  // namespace varnel::tool
