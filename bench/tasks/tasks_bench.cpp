// A burst of 1,000 short background jobs. The pool keeps its workers and
// reuses them across jobs; the peer is std::async with std::launch::async,
// which in libstdc++ starts one thread per job, on the same jobs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "base/fatal.h"
#include "tarn-core/task_pool.h"

namespace {

constexpr int kJobs = 1000;

// A few microseconds of work, like decoding a small image header.
void short_job() {
  uint64_t sum = 0;
  for (uint64_t i = 0; i < 2000; ++i) {
    sum += i * i;
    benchmark::DoNotOptimize(sum);
  }
}

// Shared with the jobs, so that the last one may still be finishing its
// signal after the waiting thread went on.
struct Burst {
  std::atomic<int> remaining{kJobs};
  std::promise<void> finished;
};

void BM_SpawnTask(benchmark::State& state) {
  for (auto _ : state) {
    auto burst = std::make_shared<Burst>();
    std::future<void> finished = burst->finished.get_future();
    for (int i = 0; i < kJobs; ++i) {
      auto spawned = tarn::spawn_task("bench", [burst] {
        short_job();
        if (burst->remaining.fetch_sub(1) == 1) burst->finished.set_value();
      });
      if (!spawned) base::fatal(spawned.error());
    }
    finished.wait();
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_SpawnTask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdAsync(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::future<void>> jobs;
    jobs.reserve(kJobs);
    for (int i = 0; i < kJobs; ++i)
      jobs.push_back(std::async(std::launch::async, short_job));
    for (std::future<void>& job : jobs)
      job.wait();
  }
  state.SetItemsProcessed(state.iterations() * kJobs);
}
BENCHMARK(BM_StdAsync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
