// What an idle Morvex costs once the player's hands are off: the real
// program on a private Xvfb, History scene, after a scripted session
// (clicks on the filter tabs, a card's menu opened and closed with Escape,
// the pointer left resting on the Refresh button). Over the next 10 s it
// counts the frames the window host laid out (its frame log), the wakeups
// of the main thread and of the whole process (voluntary context switches)
// and the CPU time of all its threads (schedstat, in nanoseconds). No peer:
// the goals are absolute: no frame, at most 1.2 wakeups a second (the
// one-second update poll), at most 1 ms of CPU a second.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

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
using Clock = std::chrono::steady_clock;

constexpr auto kIdleSpan = 10s;

// One thread's or one process's count so far.
struct Usage {
  std::uint64_t cpu_ns = 0;
  std::uint64_t main_wakeups = 0;
  std::uint64_t wakeups = 0;
};

std::uint64_t voluntary_switches(const std::filesystem::path& task) {
  std::ifstream in(task / "status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("voluntary_ctxt_switches:"))
      return std::stoull(line.substr(line.find(':') + 1));
  }
  return 0;
}

Usage usage_of(pid_t pid) {
  Usage usage;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream sched(task.path() / "schedstat");
    std::uint64_t ns = 0;
    sched >> ns;
    usage.cpu_ns += ns;
    const std::uint64_t switches = voluntary_switches(task.path());
    usage.wakeups += switches;
    if (task.path().filename() == std::to_string(pid)) usage.main_wakeups = switches;
  }
  return usage;
}

// Waits until the frame log has had no new line for half a second, at most
// 10 s.
void settle_frames(const std::filesystem::path& log) {
  std::size_t count = bench::frame_log_lines(log);
  const auto until = Clock::now() + 10s;
  auto quiet_since = Clock::now();
  while (Clock::now() < until && Clock::now() - quiet_since < 500ms) {
    std::this_thread::sleep_for(50ms);
    const std::size_t now = bench::frame_log_lines(log);
    if (now != count) quiet_since = Clock::now();
    count = now;
  }
}

// The player's session, in window points of the 1200 x 800 History scene.
void play_session(::testing::Xvfb& server, std::uint64_t window, const std::filesystem::path& log) {
  struct Click {
    std::int32_t x;
    std::int32_t y;
  };
  // The Ranked Solo, ARAM and All filter tabs, then a card's menu button.
  for (const Click at : {Click{765, 92}, Click{1055, 92}, Click{683, 92}, Click{1137, 213}}) {
    server.move_pointer_in(window, at.x, at.y);
    server.click(1);
    settle_frames(log);
  }
  server.tap_key("Escape");
  settle_frames(log);
  // The pointer comes to rest on the Refresh button.
  server.move_pointer_in(window, 925, 24);
  settle_frames(log);
}

struct IdleRun {
  double frames_per_s = 0;
  double main_wakeups_per_s = 0;
  double wakeups_per_s = 0;
  double cpu_ms_per_s = 0;
};

std::optional<IdleRun> one_idle_run(::testing::Xvfb& server) {
  const testing::TempFolder home;
  const std::filesystem::path log = home / "frames.log";
  const std::optional<pid_t> started = bench::start_demo_history(server.display(), home.path());
  if (!started) return std::nullopt;
  const pid_t pid = *started;
  std::optional<IdleRun> run;
  const base::Result<std::uint64_t> window = server.find_window("Morvex", 30s);
  if (window && server.wait_mapped(*window)) {
    settle_frames(log);
    play_session(server, *window, log);
    const std::size_t frames_before = bench::frame_log_lines(log);
    const Usage before = usage_of(pid);
    std::this_thread::sleep_for(kIdleSpan);
    const Usage after = usage_of(pid);
    const double span = std::chrono::duration<double>(kIdleSpan).count();
    run = IdleRun{static_cast<double>(bench::frame_log_lines(log) - frames_before) / span,
                  static_cast<double>(after.main_wakeups - before.main_wakeups) / span,
                  static_cast<double>(after.wakeups - before.wakeups) / span,
                  static_cast<double>(after.cpu_ns - before.cpu_ns) / 1e6 / span};
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return run;
}

IdleRun last_idle;

void BM_IdleAfterSession(benchmark::State& state) {
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  for (auto _ : state) {
    const std::optional<IdleRun> run = one_idle_run(**server);
    if (!run) {
      state.SkipWithError("the program showed no window within 30 s");
      return;
    }
    last_idle = *run;
  }
  state.counters["frames_per_s"] = last_idle.frames_per_s;
  state.counters["main_wakeups_per_s"] = last_idle.main_wakeups_per_s;
  state.counters["wakeups_per_s"] = last_idle.wakeups_per_s;
  state.counters["cpu_ms_per_s"] = last_idle.cpu_ms_per_s;
}

}  // namespace

BENCHMARK(BM_IdleAfterSession)->UseRealTime()->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const IdleRun& r = last_idle;
  const bool met = r.frames_per_s == 0.0 && r.main_wakeups_per_s <= 1.2 && r.cpu_ms_per_s <= 1.0;
  std::printf(
      "idle after a session: %.1f frames/s (goal 0), %.1f main-thread wakeups/s (goal <= 1.2; "
      "%.1f/s all threads), %.2f ms CPU/s (goal <= 1 ms): %s\n",
      r.frames_per_s, r.main_wakeups_per_s, r.wakeups_per_s, r.cpu_ms_per_s, met ? "met" : "unmet");
  return 0;
}
