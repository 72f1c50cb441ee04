#include "platform/os/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/os/error.h"
#include "platform/os/fd.h"

extern char** environ;

namespace os {
namespace {

constexpr std::size_t kMaxLine = 64 * 1024;

struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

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
  int result =
      posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (result == 0) {
    result =
        posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (result == 0) {
    result = write_end.valid()
                 ? posix_spawn_file_actions_adddup2(&setup.actions, write_end.get(), STDERR_FILENO)
                 : posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
  }
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  if (result == 0) {
    result =
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (result == 0) result = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (result == 0) result = posix_spawnattr_setsigdefault(&setup.attributes, &all);
  if (result != 0) return fail(ChildFailure::Start, result);

  std::string program = run.program.native();
  std::vector<std::string> args = run.args;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  result =
      posix_spawnp(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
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
