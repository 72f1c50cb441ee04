// Linked into every test binary: no test may hold the run.
//
// ctest waits for a test process and for every process that holds its
// output, so one hung wait in a test, or one server a crashed test left
// behind, would stall the whole run with no word of where. Each test
// process therefore leads a process group of its own, which the servers
// and programs it starts join. A test that runs past its limit prints every
// thread's stack and ends with its group; a test that aborts or fails a
// sanitizer's check ends its group before it ends itself.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// Far above the slowest test (about 10 s, sanitized, on a loaded machine)
// and below ctest's own limit, which cannot tell where the test stood.
// MORVEX_TEST_TIME_LIMIT sets another number of seconds.
constexpr unsigned kLimitSeconds = 150;
constexpr int kStackPrintSeconds = 30;

// Written before each test, read by the handler: no allocation there.
char running_test[512] = "The run before its first test";
// The group the process was started in, while it leads one of its own.
pid_t started_in_group = 0;
unsigned limit_seconds = kLimitSeconds;

void write_text(const char* text) {
  (void)!write(STDERR_FILENO, text, std::strlen(text));
}

// The decimal text of `value` in `out`, which holds at least 12 bytes.
void decimal(long value, char* out) {
  char reversed[12];
  int n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  for (int i = 0; i < n; ++i)
    out[i] = reversed[n - 1 - i];
  out[n] = '\0';
}

// gdb attached to this process, printing to standard error, for at most
// kStackPrintSeconds. Only async-signal-safe calls: the handler runs it.
void print_stacks() {
  char pid[12];
  decimal(getpid(), pid);
  const pid_t child = fork();
  if (child == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execlp("gdb", "gdb", "-batch", "-nx", "-p", pid, "-ex", "thread apply all bt", nullptr);
    _exit(127);
  }
  if (child < 0) return;
  // Under Yama's ptrace scope a child may attach to its parent only when
  // the parent says so.
  prctl(PR_SET_PTRACER, child, 0, 0, 0);
  for (int tick = 0; tick < kStackPrintSeconds * 10; ++tick) {
    if (waitpid(child, nullptr, WNOHANG) == child) return;
    const timespec step{0, 100'000'000};
    nanosleep(&step, nullptr);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Ends every process of the test's group but the test itself, which goes
// back to the group it was started in first. A death test's forked child
// leads no group and ends alone.
void end_started_processes() {
  const pid_t own = getpid();
  if (started_in_group == 0 || getpgrp() != own) return;
  if (setpgid(0, started_in_group) == 0) kill(-own, SIGKILL);
}

void on_alarm(int) {
  write_text("\n*** ");
  write_text(running_test);
  write_text(" ran past its time limit; the stacks of its threads follow, then it ends\n");
  print_stacks();
  end_started_processes();
  _exit(124);
}

// abort() ends the process once the handler returns.
void on_abort(int) {
  end_started_processes();
}

// Each stage of the run has the limit: a test, and what runs after it
// until the next one or the process's end (tear-downs, exit handlers).
class Watchdog final : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    std::snprintf(running_test, sizeof running_test, "%s.%s", info.test_suite_name(), info.name());
    alarm(limit_seconds);
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    std::snprintf(running_test, sizeof running_test, "The run after %s.%s", info.test_suite_name(),
                  info.name());
    alarm(limit_seconds);
  }
};

bool install() {
  // A group outside the terminal's foreground is stopped when it reads the
  // terminal, as ffmpeg does for its keys: no test reads it.
  if (isatty(STDIN_FILENO)) {
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (none >= 0) dup2(none, STDIN_FILENO);
    if (none > STDIN_FILENO) close(none);
  }
  // Started as a group's leader (by a shell), the group is the test's own
  // already, and the shell ends it.
  const pid_t group = getpgrp();
  if (group != getpid() && setpgid(0, 0) == 0) started_in_group = group;
  if (const char* limit = std::getenv("MORVEX_TEST_TIME_LIMIT"))
    limit_seconds = static_cast<unsigned>(std::strtoul(limit, nullptr, 10));
  struct sigaction action {};
  action.sa_handler = on_alarm;
  sigaction(SIGALRM, &action, nullptr);
  action.sa_handler = on_abort;
  sigaction(SIGABRT, &action, nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_set_death_callback(end_started_processes);
#endif
  ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
  alarm(limit_seconds);
  return true;
}

[[maybe_unused]] const bool installed = install();

}  // namespace
