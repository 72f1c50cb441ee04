#include "platform/os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/os/error.h"
#include "platform/os/fd.h"
#include "platform/os/spawn_setup.h"

namespace os {
namespace {

constexpr std::size_t kMaxLine = 64 * 1024;

std::unexpected<ChildError> fail(ChildFailure what, int code) {
  return std::unexpected(ChildError{what, error_text(code)});
}

// Splits the stream into lines at line feeds and carriage returns; a line
// longer than kMaxLine is cut there.
class LineSplitter {
 public:
  explicit LineSplitter(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

  void feed(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\n' || c == '\r') {
        flush();
      } else if (line_.size() < kMaxLine) {
        line_.push_back(c);
      }
    }
  }
  void flush() {
    if (!line_.empty()) sink_(line_);
    line_.clear();
  }

 private:
  const std::function<void(std::string_view)>& sink_;
  std::string line_;
};

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline for poll: -1 without one, 0 once past.
int poll_timeout(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
}

// Waits until `fd` is readable; false when the deadline passed first.
bool wait_readable(int fd, std::optional<Clock::time_point> deadline) {
  for (;;) {
    pollfd wait{fd, POLLIN, 0};
    int ready = ::poll(&wait, 1, poll_timeout(deadline));
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    if (ready == 0 && deadline && Clock::now() >= *deadline) return false;
  }
}

// Reads standard error to its end; false when the deadline passed first.
bool read_lines(int fd, const std::function<void(std::string_view)>& sink,
                std::optional<Clock::time_point> deadline) {
  LineSplitter lines(sink);
  char buffer[8192];
  for (;;) {
    if (!wait_readable(fd, deadline)) {
      lines.flush();
      return false;
    }
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      lines.flush();
      sink("reading standard error: " + error_text(code));
      return true;
    }
    if (n == 0) break;
    lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  lines.flush();
  return true;
}

// Waits for the child's end; false when the deadline passed first.
std::expected<bool, ChildError> wait_exit(pid_t pid, std::optional<Clock::time_point> deadline,
                                          int& status) {
  if (deadline) {
    // Through syscall: glibc 2.36's <sys/pidfd.h> declares no C linkage.
    Fd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!exited.valid()) return fail(ChildFailure::Wait, errno);
    if (!wait_readable(exited.get(), deadline)) return false;
  }
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(ChildFailure::Wait, errno);
  }
  return true;
}

ChildExit exit_of(int status) {
  ChildExit exit;
  if (WIFEXITED(status)) {
    exit.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit.signal = WTERMSIG(status);
  }
  return exit;
}

ChildExit kill_at_time_limit(pid_t pid) {
  // The whole group: a script's own children would otherwise run on.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildExit exit = exit_of(status);
  exit.timed_out = true;
  return exit;
}

}  // namespace

std::expected<ChildExit, ChildError> run_child(const ChildRun& run) {
  Fd read_end;
  Fd write_end;
  if (run.on_error_line) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(ChildFailure::Output, errno);
    read_end = Fd(fds[0]);
    write_end = Fd(fds[1]);
  }

  SpawnSetup setup;
  int result = setup.null_stdio(write_end.valid() ? write_end.get() : STDOUT_FILENO);
  if (result == 0) result = setup.default_signals(false);
  if (result == 0 && (run.time_limit || run.on_start)) result = setup.own_process_group();
  pid_t pid = 0;
  if (result == 0) result = setup.spawn(run.program, run.args, pid);
  if (result != 0) return fail(ChildFailure::Start, result);
  if (run.on_start) run.on_start(pid);
  std::optional<Clock::time_point> deadline;
  if (run.time_limit) deadline = Clock::now() + *run.time_limit;
  // Only the child may hold the writing end, so the stream ends with it.
  write_end.reset();
  bool in_time = !read_end.valid() || read_lines(read_end.get(), run.on_error_line, deadline);
  // A reader that gave up must not leave the child blocked on a full pipe.
  read_end.reset();
  if (!in_time) return kill_at_time_limit(pid);

  int status = 0;
  auto ended = wait_exit(pid, deadline, status);
  if (!ended) {
    if (deadline) kill_at_time_limit(pid);
    return std::unexpected(ended.error());
  }
  if (!*ended) return kill_at_time_limit(pid);
  return exit_of(status);
}

}  // namespace os
