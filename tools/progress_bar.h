// SPDX-License-Identifier: ISC
// A progress bar on standard error, drawn only when that is a terminal, so
// scripts and CI logs stay quiet. Workers add to counter(); one thread draws.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace varnel::tool {

class ProgressBar {
 public:
  ProgressBar(std::string label, int64_t total, bool enabled = isatty(STDERR_FILENO) != 0);
  std::atomic<int64_t>& counter() { return done_; }
  void draw();
  void finish();  // clears the bar's line

 private:
  std::string label_;
  int64_t total_;
  bool enabled_;
  std::atomic<int64_t> done_{0};
};

}  // namespace varnel::tool
