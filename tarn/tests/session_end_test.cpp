/*
 * Forks child processes that watch for the end of the session, and checks from the parent how they
 * react to SIGTERM, SIGHUP and a shutdown notice from a fake logind. A child reports through a
 * non-blocking pipe. The parent waits for "ready" before it triggers anything, since an earlier
 * signal could arrive before the links are connected.
 */
#include "tarn/app/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/session_watch.h"
#include "testing/fake_logind.h"
#include "testing/private_bus.h"
#include "testing/wait_until.h"

namespace tarn {
namespace {

// A child that starts the watch first thing and, with `hook`, connects it
// to a session hook that writes one line per call to `report`. The hook's
// quit finishes when `finish_quit` says so. It waits for the session to
// end it, at most 10 s.
pid_t session_child(int report, bool hook, bool finish_quit) {
  // The parent gets fork's result, which is -1 on failure, so callers test for a positive value.
  // The child never returns from this function.
  pid_t child = fork();
  if (child != 0) return child;
  os::SessionWatch::start();
  // Static, so that the lambda without captures below can read it, and atomic, so that the hook
  // and the reader may run on different threads. Each forked child has its own copy, starting at
  // false.
  static std::atomic<bool> hooks_done = false;
  SessionLinks links;
  links.advance_quit = [](SessionEnd) {};
  links.quit_hooks_done = [] { return hooks_done.load(); };
  if (hook) {
    links.session_hook = [report, finish_quit](SessionEnd event) {
      const char* line = event == SessionEnd::Ends ? "ends\n" : "query\n";
      (void)!write(report, line, std::strlen(line));
      hooks_done = finish_quit;
      return true;
    };
  }
  ensure_session_watch(std::move(links));
  (void)!write(report, "ready\n", 6);
  for (int i = 0; i < 1000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // _exit skips the exit handlers and static destructors that the child inherited from the test
  // program.
  _exit(0);
}

// An empty pipe makes read return -1 at once, so this polls. If the wait runs out, the text
// gathered so far is returned, and comparing it shows what was missing.
std::string read_until(int fd, const std::string& end) {
  std::string text;
  ::testing::wait_until([&] {
    char buffer[64];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text.find(end) != std::string::npos;
  });
  return text;
}

struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0); }
  ~Pipe() {
    close(ends[0]);
    close(ends[1]);
  }
  int ends[2] = {-1, -1};
};

TEST(SessionEndTest, EachSessionSignalCallsTheHookOnce) {
  for (int signal : {SIGTERM, SIGHUP}) {
    Pipe report;
    pid_t child = session_child(report.ends[1], true, true);
    ASSERT_GT(child, 0);
    read_until(report.ends[0], "ready\n");
    kill(child, signal);
    EXPECT_EQ(read_until(report.ends[0], "ends\n"), "ends\n") << signal;
    // The hook's quit would end the process; this child goes on.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child is reaped by now and can write no more, so any bytes left in the pipe would come
    // from a second call of the hook.
    char extra[64];
    EXPECT_LE(read(report.ends[0], extra, sizeof extra), 0) << signal;
  }
}

TEST(SessionEndTest, WithoutAHookTheSignalEndsTheProcess) {
  for (int signal : {SIGTERM, SIGHUP}) {
    Pipe report;
    pid_t child = session_child(report.ends[1], false, true);
    ASSERT_GT(child, 0);
    read_until(report.ends[0], "ready\n");
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}

TEST(SessionEndTest, ShutdownRunsTheHookUnderAnInhibitorHeldUntilTheQuitHooksRan) {
  ::testing::PrivateBus system;
  system.export_as(os::bus::BusKind::System);
  ::testing::FakeLogind logind(system);
  for (bool finish_quit : {true, false}) {
    Pipe report;
    // Both rounds use the same fake logind, so a new inhibitor is recognised by the count growing
    // past this value.
    const std::size_t before = logind.inhibits().size();
    pid_t child = session_child(report.ends[1], true, finish_quit);
    ASSERT_GT(child, 0);
    read_until(report.ends[0], "ready\n");
    ASSERT_TRUE(::testing::wait_until([&] { return logind.inhibits().size() > before; }));
    EXPECT_EQ(logind.inhibits().back(), "shutdown Morvex Runs its quit hooks delay");
    EXPECT_FALSE(logind.inhibitors_closed());
    ASSERT_TRUE(logind.prepare_for_shutdown(true));
    EXPECT_EQ(read_until(report.ends[0], "ends\n"), "ends\n");
    // Held for 3 s at most when the quit hooks never finish.
    EXPECT_TRUE(::testing::wait_until([&] { return logind.inhibitors_closed(); },
                                      std::chrono::milliseconds(4500)))
        << finish_quit;
    // The kill has to come after the wait above: a dead process loses its descriptors anyway,
    // which would look like a released inhibitor.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
}

}  // namespace
}  // namespace tarn
