// SPDX-License-Identifier: ISC
#include "tools/progress_bar.h"

#include <algorithm>
#include <cstdio>

namespace varnel::tool {

// total is raised to at least 1 so draw never divides by zero.
ProgressBar::ProgressBar(std::string label, int64_t total, bool enabled)
    : label_(std::move(label)), total_(std::max<int64_t>(total, 1)), enabled_(enabled) {}

void ProgressBar::draw() {
  if (!enabled_) return;
  constexpr int kWidth = 40;
  // Clamped so an overshooting counter cannot overfill: 300 of 1200 gives 0.25, drawn as 10 '#',
  // 30 '.' and " 25%".
  const double fraction = std::clamp(static_cast<double>(done_.load()) / total_, 0.0, 1.0);
  const int filled = static_cast<int>(fraction * kWidth);
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), static_cast<int>(fraction * 100));
  std::fflush(stderr);
}

void ProgressBar::finish() {
  if (!enabled_) return;
  // Label plus 50 spaces cover the drawn line, which is the label plus 48 characters wide.
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + 50, "");
  std::fflush(stderr);
}

}  // namespace varnel::tool
