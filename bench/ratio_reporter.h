#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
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

  // The time of a benchmark: the median over the repetitions when there
  // are several; NaN when it did not run.
  [[nodiscard]] double time_of(const std::string& name) const {
    for (const std::string& key : {name + "_median", name}) {
      if (auto it = times.find(key); it != times.end()) return it->second;
    }
    return NAN;
  }
  // A benchmark's CPU time: the median over its repetitions when there are
  // several, 0 when it did not run. On a machine that other work shares,
  // time spent waiting for a core counts against neither side.
  [[nodiscard]] double cpu_time_of(const std::string& name) const {
    for (const std::string& key : {name + "_median", name}) {
      if (auto it = cpu_times.find(key); it != cpu_times.end()) return it->second;
    }
    return 0;
  }

  std::map<std::string, double> times;
  std::map<std::string, double> cpu_times;
};

// Initialises Google Benchmark with five repetitions, randomly interleaved,
// reported by their aggregates, unless the command line says otherwise: the
// machines these run on are shared, and a ratio only means something when
// both sides saw the same load.
inline void initialize_with_repetitions(int argc, char** argv) {
  static std::string defaults[] = {"--benchmark_repetitions=5",
                                   "--benchmark_enable_random_interleaving=true",
                                   "--benchmark_report_aggregates_only=true"};
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, {defaults[0].data(), defaults[1].data(), defaults[2].data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
}

// Initialises as above and runs every registered benchmark into the reporter.
inline void run_repeated(int argc, char** argv, RatioReporter& reporter) {
  initialize_with_repetitions(argc, argv);
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

// Prints "what: N.NNx (goal <= G.Gx)", the CPU time of `a` over that of
// `b`; nothing when either did not run.
inline void print_cpu_ratio(const RatioReporter& r, const char* what, const std::string& a,
                            const std::string& b, double goal) {
  const double x = r.cpu_time_of(a);
  const double y = r.cpu_time_of(b);
  if (x > 0 && y > 0) std::printf("%s: %.2fx (goal <= %.1fx)\n", what, x / y, goal);
}

// A benchmark's whole main: runs every registered benchmark as above, then
// prints its goal lines from the medians.
inline int run_and_print_goals(int argc, char** argv, void (*print_goals)(const RatioReporter&)) {
  RatioReporter reporter;
  run_repeated(argc, argv, reporter);
  print_goals(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
