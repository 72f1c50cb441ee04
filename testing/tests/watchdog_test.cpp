#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "testing/scoped_env.h"

extern char** environ;

namespace testing {
namespace {

// Hangs with a child of its own that holds the test's output; run only
// through its own binary by the test below.
TEST(TestWatchdog, DISABLED_HangsWithAChildHoldingItsOutput) {
  const pid_t child = fork();
  if (child == 0) {
    execlp("sleep", "sleep", "600", nullptr);
    _exit(127);
  }
  for (;;)
    pause();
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

TEST(TestWatchdog, AHungTestPrintsItsStacksAndEndsWithTheProcessesItStarted) {
  ScopedEnv limit{"MORVEX_TEST_TIME_LIMIT", "1"};
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  std::string exe = "/proc/self/exe";
  std::string also = "--gtest_also_run_disabled_tests";
  std::string filter = "--gtest_filter=TestWatchdog.DISABLED_HangsWithAChildHoldingItsOutput";
  char* argv[] = {exe.data(), also.data(), filter.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  ASSERT_EQ(spawned, 0);
  // The end of the output says the sleeping child is gone too.
  const std::string text = read_to_end(out[0], std::chrono::seconds(60));
  close(out[0]);
  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    usleep(50'000);
  if (kill(pid, 0) == 0) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the hung test did not end:\n" << text;
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_NE(text.find("TestWatchdog.DISABLED_HangsWithAChildHoldingItsOutput ran past its time "
                      "limit"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Thread 1"), std::string::npos) << text;
}

}  // namespace
}  // namespace testing
