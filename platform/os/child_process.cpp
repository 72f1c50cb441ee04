#include "platform/os/child_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

void read_lines(int fd, const std::function<void(std::string_view)>& sink) {
  LineSplitter lines(sink);
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      lines.flush();
      sink("reading standard error: " + error_text(code));
      return;
    }
    if (n == 0) break;
    lines.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  lines.flush();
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
  pid_t pid = 0;
  if (result == 0) result = setup.spawn(run.program, run.args, pid);
  if (result != 0) return fail(ChildFailure::Start, result);
  // Only the child may hold the writing end, so the stream ends with it.
  write_end.reset();
  if (read_end.valid()) read_lines(read_end.get(), run.on_error_line);
  // A reader that gave up must not leave the child blocked on a full pipe.
  read_end.reset();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(ChildFailure::Wait, errno);
  }
  ChildExit exit;
  if (WIFEXITED(status)) {
    exit.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    exit.signal = WTERMSIG(status);
  }
  return exit;
}

}  // namespace os
