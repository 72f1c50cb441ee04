// How soon the real program paints the area a resize gives it: the History
// scene on a private Xvfb with no window manager, grown 40 times from
// 1000 x 700 to 1240 x 860 (shrunk back between, untimed). Each grow is
// timed from the resize's round trip (the server has sent ConfigureNotify)
// to the moment a pixel of the status bar in the new area reads the status
// bar's colour, polled with one-pixel XGetImage requests; the poll's own
// period, printed beside, bounds the resolution. Also counts the frames
// the window host laid out and the CPU time of all the program's threads
// per grow. No peer: the goals are absolute (a 60 Hz display's frame at
// the median, two at the 90th percentile, two frames of work a grow).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/program_env.h"
#include "morvex_programs.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;
using ResizeClock = std::chrono::steady_clock;

constexpr std::uint32_t kResizeBaseWidth = 1000;
constexpr std::uint32_t kResizeBaseHeight = 700;
constexpr std::uint32_t kResizeGrownWidth = 1240;
constexpr std::uint32_t kResizeGrownHeight = 860;
constexpr int kResizeGrows = 40;

// Nanoseconds on a CPU of all the process's threads so far.
std::uint64_t resize_cpu_ns(pid_t pid) {
  std::uint64_t total = 0;
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream sched(task.path() / "schedstat");
    std::uint64_t ns = 0;
    sched >> ns;
    total += ns;
  }
  return total;
}

// A pixel of the status bar near the window's bottom right corner.
struct Probe {
  std::int32_t x;
  std::int32_t y;
};
Probe resize_probe(std::uint32_t width, std::uint32_t height) {
  return {static_cast<std::int32_t>(width) - 40, static_cast<std::int32_t>(height) - 5};
}

// Polls the probe until it reads `colour`, at most 5 s; the time it took
// and the number of polls, or none.
struct Painted {
  double ms = 0;
  int polls = 0;
};
std::optional<Painted> resize_wait_colour(::testing::Xvfb& server, std::uint64_t window,
                                          Probe probe, std::uint32_t colour,
                                          ResizeClock::time_point from) {
  Painted painted;
  while (ResizeClock::now() - from < 5s) {
    ++painted.polls;
    if (server.pixel(window, probe.x, probe.y) == colour) {
      painted.ms = std::chrono::duration<double, std::milli>(ResizeClock::now() - from).count();
      return painted;
    }
  }
  return std::nullopt;
}

double resize_percentile(std::vector<double> values, double share) {
  std::ranges::sort(values);
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

void BM_MorvexResizePainted(benchmark::State& state) {
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  ::testing::Xvfb& x = **server;
  const testing::TempFolder home;
  const std::filesystem::path log = home / "frames.log";
  const std::optional<pid_t> started = bench::start_demo_history(x.display(), home.path());
  if (!started) {
    state.SkipWithError("the program did not start");
    return;
  }
  const pid_t pid = *started;
  std::vector<double> painted_ms;
  double frames = 0;
  double cpu_ms = 0;
  double poll_ms = 0;
  std::string last_reasons;
  const base::Result<std::uint64_t> window = x.find_window("Morvex", 30s);
  std::optional<std::uint32_t> bar;
  if (window && x.wait_mapped(*window)) {
    x.resize_window(*window, kResizeBaseWidth, kResizeBaseHeight);
    std::this_thread::sleep_for(1s);
    const Probe base = resize_probe(kResizeBaseWidth, kResizeBaseHeight);
    bar = x.pixel(*window, base.x, base.y);
  }
  for (auto _ : state) {
    if (!bar) break;
    for (int grow = 0; grow < kResizeGrows; ++grow) {
      x.resize_window(*window, kResizeBaseWidth, kResizeBaseHeight);
      (void)resize_wait_colour(x, *window, resize_probe(kResizeBaseWidth, kResizeBaseHeight), *bar,
                               ResizeClock::now());
      std::this_thread::sleep_for(200ms);
      const std::size_t frames_before = bench::frame_log_lines(log);
      const std::uint64_t cpu_before = resize_cpu_ns(pid);
      const ResizeClock::time_point asked = ResizeClock::now();
      x.resize_window(*window, kResizeGrownWidth, kResizeGrownHeight);
      const std::optional<Painted> painted = resize_wait_colour(
          x, *window, resize_probe(kResizeGrownWidth, kResizeGrownHeight), *bar, asked);
      if (!painted) {
        bar.reset();
        break;
      }
      painted_ms.push_back(painted->ms);
      poll_ms += painted->ms / painted->polls;
      std::this_thread::sleep_for(200ms);
      frames += static_cast<double>(bench::frame_log_lines(log) - frames_before);
      last_reasons = bench::frame_log_reasons(log, frames_before);
      cpu_ms += static_cast<double>(resize_cpu_ns(pid) - cpu_before) / 1e6;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (!bar || painted_ms.empty()) {
    state.SkipWithError("no window, or a grow not painted within 5 s");
    return;
  }
  const auto n = static_cast<double>(painted_ms.size());
  const double median = resize_percentile(painted_ms, 0.5);
  const double p90 = resize_percentile(painted_ms, 0.9);
  state.counters["median_ms"] = median;
  state.counters["p90_ms"] = p90;
  state.counters["frames_per_grow"] = frames / n;
  state.counters["cpu_ms_per_grow"] = cpu_ms / n;
  std::printf(
      "resize painted: median %.1f ms (goal <= 16.7), p90 %.1f ms (goal <= 33.3), %.1f frames and "
      "%.1f ms CPU a grow (goal <= 2 frames); XGetImage poll every %.3f ms\n",
      median, p90, frames / n, cpu_ms / n, poll_ms / n);
  std::printf("the last grow's frames, by what asked for them: %s\n", last_reasons.c_str());
}

}  // namespace

BENCHMARK(BM_MorvexResizePainted)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
