// How long the real program takes to end after it printed its answer, for
// `morvex --games` on an empty recordings folder: a run that never shows a
// frame must not wait for anything at exit. Its output goes to a terminal,
// so the line leaves the program when it prints it, not when exit flushes
// it. No peer: the goal is an absolute 50 ms.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "morvex_programs.h"
#include "testing/temp_folder.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct ExitRun {
  double printed_ms = 0;  // from the start to the answer's line
  double exit_ms = 0;     // from the line to the process's end
};

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& text : texts)
    out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

// Reads the terminal until a whole line came, at most 10 s.
bool read_line(int terminal, Clock::time_point started) {
  std::string seen;
  while (seen.find('\n') == std::string::npos) {
    const auto left = std::chrono::seconds(10) - (Clock::now() - started);
    pollfd wait{terminal, POLLIN, 0};
    const int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count());
    if (ms <= 0 || poll(&wait, 1, ms) <= 0) return false;
    char chunk[256];
    const ssize_t got = read(terminal, chunk, sizeof chunk);
    if (got <= 0) return false;
    seen.append(chunk, size_t(got));
  }
  return true;
}

std::optional<ExitRun> one_run() {
  const testing::TempFolder home;
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry)
    env.emplace_back(*entry);
  env.push_back("RECORD_DAEMON_HOME=" + home.path().string());
  env.push_back("XDG_DATA_HOME=" + home.path().string());
  std::vector<std::string> args{MORVEX_EXE, "--games"};
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
    if (terminal >= 0) close(terminal);
    return std::nullopt;
  }
  const std::string side = ptsname(terminal);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, side.c_str(), O_WRONLY | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point started = Clock::now();
  pid_t pid = -1;
  const bool spawned =
      posix_spawn(&pid, MORVEX_EXE, &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) {
    close(terminal);
    return std::nullopt;
  }
  const bool printed = read_line(terminal, started);
  const Clock::time_point line = Clock::now();
  if (!printed) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  const Clock::time_point ended = Clock::now();
  close(terminal);
  if (!printed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  using Ms = std::chrono::duration<double, std::milli>;
  return ExitRun{Ms(line - started).count(), Ms(ended - line).count()};
}

// Manual time: from the printed line to the end.
void BM_GamesExitAfterPrinting(benchmark::State& state) {
  double printed = 0;
  for (auto _ : state) {
    const std::optional<ExitRun> run = one_run();
    if (!run) {
      state.SkipWithError("morvex --games did not answer and exit");
      return;
    }
    printed += run->printed_ms;
    state.SetIterationTime(run->exit_ms / 1000.0);
  }
  state.counters["printed_ms"] = benchmark::Counter(printed, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_GamesExitAfterPrinting)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  bench::run_repeated(argc, argv, reporter);
  const double ms = reporter.time_of("BM_GamesExitAfterPrinting/iterations:10/manual_time");
  std::printf("morvex --games, exit after printing: %.1f ms (goal <= 50 ms)\n", ms);
  benchmark::Shutdown();
  return 0;
}
