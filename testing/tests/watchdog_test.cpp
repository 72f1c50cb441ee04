#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testing/scoped_env.h"

extern char** environ;

namespace testing {
namespace {

// A child that holds the test's output for ten minutes.
void start_sleeper() {
  if (fork() == 0) {
    execlp("sleep", "sleep", "600", nullptr);
    _exit(127);
  }
}

// The two ways a test ends that leave its processes behind, run only
// through their own binary by the test below.
TEST(TestWatchdog, DISABLED_HangsWithAChildHoldingItsOutput) {
  start_sleeper();
  for (;;)
    pause();
}

TEST(TestWatchdog, DISABLED_AbortsWithAChildHoldingItsOutput) {
  start_sleeper();
  std::abort();
}

// Everything the process and the processes holding its output write, until
// they all closed it or `limit` passed.
std::string read_to_end(int fd, std::chrono::seconds limit) {
  std::string text;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return text;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

struct EndedTest {
  std::string output;
  int status = 0;
  bool ended = false;
};

// Runs one test of this binary; its output ends only once the processes it
// started have ended too.
EndedTest run_alone(const std::string& test) {
  ScopedEnv limit{"MORVEX_TEST_TIME_LIMIT", "1"};
  EndedTest result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  std::string exe = "/proc/self/exe";
  std::string also = "--gtest_also_run_disabled_tests";
  std::string filter = "--gtest_filter=TestWatchdog." + test;
  char* argv[] = {exe.data(), also.data(), filter.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned == 0) result.output = read_to_end(out[0], std::chrono::seconds(60));
  close(out[0]);
  if (spawned != 0) return result;
  for (int i = 0; i < 100 && !result.ended; ++i) {
    result.ended = waitpid(pid, &result.status, WNOHANG) == pid;
    if (!result.ended) usleep(50'000);
  }
  if (!result.ended) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  return result;
}

TEST(TestWatchdog, ATestThatHangsOrAbortsEndsWithTheProcessesItStarted) {
  const EndedTest hung = run_alone("DISABLED_HangsWithAChildHoldingItsOutput");
  ASSERT_TRUE(hung.ended) << hung.output;
  EXPECT_TRUE(WIFEXITED(hung.status) && WEXITSTATUS(hung.status) == 124) << hung.status;
  EXPECT_NE(hung.output.find(
                "TestWatchdog.DISABLED_HangsWithAChildHoldingItsOutput ran past its time limit"),
            std::string::npos)
      << hung.output;
  // gdb's stacks.
  EXPECT_NE(hung.output.find("Thread 1"), std::string::npos) << hung.output;

  const EndedTest aborted = run_alone("DISABLED_AbortsWithAChildHoldingItsOutput");
  ASSERT_TRUE(aborted.ended) << aborted.output;
  EXPECT_TRUE(WIFSIGNALED(aborted.status) && WTERMSIG(aborted.status) == SIGABRT) << aborted.status;
}

}  // namespace
}  // namespace testing
