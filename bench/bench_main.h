// Start-up shared by the benchmark programs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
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

}  // namespace varnel::bench
