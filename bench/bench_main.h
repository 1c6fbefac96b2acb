// SPDX-License-Identifier: ISC
// Start-up shared by the benchmark programs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace varnel::bench {

// Initializes Google Benchmark with `repetitions` repetitions interleaved at
// random, unless the command line sets them, so that noise from the rest of
// the machine spreads over all benchmarks alike (summaries take each one's
// fastest). False when the command line holds an unknown argument.
inline bool initializeWithRepetitions(int argc, char** argv, int repetitions) {
  std::vector<char*> args(argv, argv + argc);
  std::string defaults[] = {"--benchmark_repetitions=" + std::to_string(repetitions),
                            "--benchmark_enable_random_interleaving=true"};
  for (std::string& option : defaults) {
    const std::string key = option.substr(0, option.find('='));
    if (std::none_of(args.begin(), args.end(),
                     [&](const char* a) { return std::string(a).starts_with(key); }))
      args.push_back(option.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

// Prints the runs as the console reporter does and keeps, for each
// benchmark (by the name it was registered with), the minimum over its
// repetitions of the "per_frame" counter in nanoseconds (machine noise only
// ever adds time).
class MinimumPerFrameReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> perFrame;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double ns = run.counters.at("per_frame").value * 1e9;
      auto [it, added] = perFrame.emplace(run.run_name.function_name, ns);
      if (!added) it->second = std::min(it->second, ns);
    }
  }

  // 0 for a benchmark that did not run.
  double find(const std::string& name) const {
    const auto it = perFrame.find(name);
    return it == perFrame.end() ? 0.0 : it->second;
  }
};

}  // namespace varnel::bench
