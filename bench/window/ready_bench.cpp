// How long the real program takes from its start to its window's
// readiness file (the first frame shown), for a tooling run of the
// History scene on a private Xvfb, against a process that only renders the
// same scene: the same application painting its first frame into memory on
// the headless window system, from its start to the same readiness file.
// Each pair runs twice: as this process's user, and as a player, an
// unprivileged user whose home is kept from start to start (the bench runs
// as root, and libX11 keeps no compiled Compose table for root).
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <optional>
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

// The user a run starts the program as; none keeps this process's.
struct RunAs {
  uid_t uid;
  gid_t gid;
};

// nobody's ids, for a bench run as root.
constexpr RunAs kPlayer{65534, 65534};

// Starts `argv` with its standard error on /dev/null, as `as` when there
// is one; -1 when it could not start.
pid_t start_program(std::vector<char*>& argv, std::vector<char*>& envp, std::optional<RunAs> as) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  if (as && (setgroups(0, nullptr) != 0 || setresgid(as->gid, as->gid, as->gid) != 0 ||
             setresuid(as->uid, as->uid, as->uid) != 0))
    _exit(127);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Milliseconds from the start to the readiness file; negative when it did
// not come within 30 s.
double one_ready_run(const char* program, const std::string& display,
                     const std::filesystem::path& home, std::optional<RunAs> as) {
  std::filesystem::remove_all(home / "ready");
  std::filesystem::create_directories(home / "ready");
  std::vector<std::string> env = morvex_environment(display, home);
  // The folders this process made must be the player's to write in.
  if (as) {
    (void)chown(home.c_str(), as->uid, as->gid);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
      (void)chown(entry.path().c_str(), as->uid, as->gid);
  }
  std::vector<std::string> args{program, "--snap=demo", "--scene", "history"};
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  const Clock::time_point started = Clock::now();
  const pid_t pid = start_program(argv, envp, as);
  if (pid < 0) return -1.0;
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

// A player's runs share one home, as a player's starts do, after one start
// that is not counted; this process's user starts from a new home each run.
void ready_runs(benchmark::State& state, const char* program, bool as_player) {
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  if (!server) {
    state.SkipWithError(server.error().c_str());
    return;
  }
  const std::optional<RunAs> as =
      as_player && geteuid() == 0 ? std::optional<RunAs>(kPlayer) : std::nullopt;
  std::optional<testing::TempFolder> kept;
  if (as_player) {
    kept.emplace();
    (void)chmod(kept->path().c_str(), 0755);
    if (one_ready_run(program, (*server)->display(), kept->path(), as) < 0.0) {
      state.SkipWithError("no readiness file within 30 s");
      return;
    }
  }
  double total = 0.0;
  for (auto _ : state) {
    std::optional<testing::TempFolder> fresh;
    if (!as_player) fresh.emplace();
    const double ms =
        one_ready_run(program, (*server)->display(), (kept ? *kept : *fresh).path(), as);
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
  ready_runs(state, MORVEX_EXE, false);
}

void BM_MorvexFirstFrameInMemory(benchmark::State& state) {
  ready_runs(state, FIRST_FRAME_PROCESS_EXE, false);
}

void BM_MorvexReadyAsPlayer(benchmark::State& state) {
  ready_runs(state, MORVEX_EXE, true);
}

void BM_MorvexFirstFrameInMemoryAsPlayer(benchmark::State& state) {
  ready_runs(state, FIRST_FRAME_PROCESS_EXE, true);
}

}  // namespace

BENCHMARK(BM_MorvexReady)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_MorvexFirstFrameInMemory)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK(BM_MorvexReadyAsPlayer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_MorvexFirstFrameInMemoryAsPlayer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
