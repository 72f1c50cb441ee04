// How long the real program takes from its start to its window's
// readiness file (the first frame shown), for a tooling run of the
// History scene on a private Xvfb, against a process that only renders the
// same scene: the same application painting its first frame into memory on
// the headless window system, from its start to the same readiness file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "morvex_programs.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The program's environment: this one's with the display, the readiness
// folder, a home of its own and a session bus nobody answers on.
std::vector<std::string> morvex_environment(const std::string& display,
                                            const std::filesystem::path& home) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    env.emplace_back(*entry);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                           "XDG_RUNTIME_DIR", "HOME"}) {
    std::filesystem::create_directories(home / name);
    env.push_back(std::string(name) + "=" + (home / name).string());
  }
  env.push_back("DISPLAY=" + display);
  env.push_back("TARN_READY_DIR=" + (home / "ready").string());
  env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-bus").string());
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts)
    out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Milliseconds from the start to the readiness file; negative when it did
// not come within 30 s.
double one_ready_run(const char* program, const std::string& display) {
  const testing::TempFolder home;
  std::filesystem::create_directories(home / "ready");
  std::vector<std::string> env = morvex_environment(display, home.path());
  std::vector<std::string> args{program, "--snap=demo", "--scene", "history"};
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point started = Clock::now();
  pid_t pid = -1;
  const bool spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return -1.0;
  double ms = -1.0;
  while (Clock::now() - started < 30s) {
    if (!std::filesystem::is_empty(home / "ready")) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
      break;
    }
    std::this_thread::sleep_for(1ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return ms;
}

void ready_runs(benchmark::State& state, const char* program) {
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  double total = 0.0;
  for (auto _ : state) {
    const double ms = one_ready_run(program, (*server)->display());
    if (ms < 0.0) {
      state.SkipWithError("no readiness file within 30 s");
      return;
    }
    state.SetIterationTime(ms / 1e3);
    total += ms;
  }
  state.counters["ready_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

void BM_MorvexReady(benchmark::State& state) {
  ready_runs(state, MORVEX_EXE);
}

void BM_MorvexFirstFrameInMemory(benchmark::State& state) {
  ready_runs(state, FIRST_FRAME_PROCESS_EXE);
}

}  // namespace

BENCHMARK(BM_MorvexReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_MorvexFirstFrameInMemory)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
