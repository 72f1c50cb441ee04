#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Prints as the console reporter does and keeps each benchmark's time per
// iteration, so that a benchmark program can print its ratio to the peer.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
      cpu_times[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // A benchmark's CPU time: the median over its repetitions when there are
  // several, 0 when it did not run. On a machine that other work shares,
  // time spent waiting for a core counts against neither side.
  double cpu_time_of(const std::string& name) const {
    for (const std::string& key : {name + "_median", name}) {
      if (auto it = cpu_times.find(key); it != cpu_times.end()) return it->second;
    }
    return 0;
  }
  std::map<std::string, double> times;
  std::map<std::string, double> cpu_times;
};

// Runs the registered benchmarks five times each, randomly interleaved, and
// reports their medians, unless the command line says otherwise: the
// machines these run on are shared, and a ratio only means something when
// both sides saw the same load.
inline void run_repeated(int argc, char** argv, RatioReporter& reporter) {
  std::vector<char*> args(argv, argv + argc);
  static std::string defaults[] = {"--benchmark_repetitions=5",
                                   "--benchmark_enable_random_interleaving=true",
                                   "--benchmark_report_aggregates_only=true"};
  args.insert(args.begin() + 1, {defaults[0].data(), defaults[1].data(), defaults[2].data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace bench
