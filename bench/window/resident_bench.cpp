// What a huge window costs the real program once it is small again: the
// History scene on a private Xvfb with no window manager at 1200 x 800,
// resized to 16000 x 16000 and back. Each size is given time to paint
// (its frames logged, then a second of rest), and the program's resident
// size is read from /proc at each. The row is the resident size after the
// shrink as a ratio to the size before the grow; no peer: the goal is
// absolute (the memory of the large frame buffer and painter given back).
#include <signal.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "bench/program_env.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace {

using namespace std::chrono_literals;

// Resizes the window and waits until the program has logged a frame since
// (at most 30 s: a 16000 x 16000 frame is a gigabyte to paint), then rests.
bool resident_resize(::testing::Xvfb& x, std::uint64_t window, const std::filesystem::path& log,
                     std::uint32_t width, std::uint32_t height) {
  const std::size_t frames = bench::frame_log_lines(log);
  x.resize_window(window, width, height);
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (bench::frame_log_lines(log) == frames) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(1s);
  return true;
}

void BM_MorvexHugeWindowResident(benchmark::State& state) {
  auto server = ::testing::Xvfb::start(
      {.width = 1920, .height = 1080, .resources = std::nullopt, .arguments = {}});
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  ::testing::Xvfb& x = **server;
  const testing::TempFolder home;
  const std::filesystem::path log = home / "frames.log";
  const std::optional<pid_t> pid = bench::start_demo_history(x.display(), home.path());
  if (!pid) {
    state.SkipWithError("the program did not start");
    return;
  }
  double before = 0;
  double huge = 0;
  double after = 0;
  bool painted = false;
  const base::Result<std::uint64_t> window = x.find_window("Morvex", 30s);
  for (auto _ : state) {
    if (!window || !x.wait_mapped(*window)) break;
    painted = resident_resize(x, *window, log, 1200, 800);
    before = bench::resident_mb(*pid);
    painted = painted && resident_resize(x, *window, log, 16000, 16000);
    huge = bench::resident_mb(*pid);
    painted = painted && resident_resize(x, *window, log, 1200, 800);
    after = bench::resident_mb(*pid);
  }
  kill(*pid, SIGKILL);
  waitpid(*pid, nullptr, 0);
  if (!painted) {
    state.SkipWithError("no window, or a size not painted within 30 s");
    return;
  }
  state.counters["resident_before_mb"] = before;
  state.counters["resident_huge_mb"] = huge;
  state.counters["resident_after_mb"] = after;
  state.counters["ratio"] = after / before;
  std::printf(
      "huge window: resident %.0f MB at 1200 x 800, %.0f MB at 16000 x 16000, %.0f MB back at "
      "1200 x 800: %.2fx\n",
      before, huge, after, after / before);
}

}  // namespace

BENCHMARK(BM_MorvexHugeWindowResident)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
