/*
 * Brings up the accessibility bus launcher on a test's private bus and runs Python scripts against
 * it. The constructor spawns the launcher, polls the bus until the launcher's name has an owner
 * and then sets IsEnabled; up() tells whether the name appeared. Launcher and scripts get the same
 * small environment from session_environment, so both see one bus, display and runtime folder. The
 * destructor ends the launcher and reaps it.
 */
#include "testing/atspi_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "morvex_paths.h"
#include "platform/os/bus.h"
#include "testing/command_run.h"
#include "testing/private_bus.h"

namespace testing {

namespace {

constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

// The session's environment: the bus, the display, a private runtime
// folder, and settings kept in memory, so that nothing reaches the user's
// dconf.
std::vector<std::string> session_environment(const std::string& address, const std::string& display,
                                             const std::string& runtime) {
  return {"DBUS_SESSION_BUS_ADDRESS=" + address,
          "DISPLAY=" + display,
          "XDG_RUNTIME_DIR=" + runtime,
          "GSETTINGS_BACKEND=memory",
          "HOME=" + runtime,
          "PATH=/usr/bin:/bin"};
}

// Wraps text in single quotes for the shell; a quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

// A failure before the name appears is reported through gtest and leaves up_ false; the object
// exists all the same, so callers ask up().
AtspiSession::AtspiSession(const PrivateBus& bus, std::string display, bool enabled)
    : address_(bus.address()), display_(std::move(display)) {
  ::chmod(runtime_.path().c_str(), 0700);
  std::vector<std::string> env = session_environment(address_, display_, runtime_.path().string());
  // envp points into the strings of env, so env must not change or go away before the spawn.
  std::vector<char*> envp;
  for (auto& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = kLauncher;
  std::string flag = "--launch-immediately";
  char* argv[] = {program.data(), flag.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A failed spawn leaves pid_ unspecified, so it is set to -1 for the checks here and in the
  // destructor.
  if (posix_spawn(&pid_, kLauncher, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid_ <= 0) {
    ADD_FAILURE() << "cannot start " << kLauncher;
    return;
  }
  auto connection = os::bus::Connection::open_address(address_);
  if (!connection) {
    ADD_FAILURE() << connection.error();
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    auto owner = connection->name_owner("org.a11y.Bus");
    if (owner && *owner) {
      up_ = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!up_) {
    ADD_FAILURE() << "org.a11y.Bus did not appear within 5 s";
    return;
  }
  if (auto set = set_enabled(enabled); !set) ADD_FAILURE() << set.error();
}

// SIGTERM gets 2 s, polled about every 10 ms, before SIGKILL and a blocking wait. Members go after
// this body, so the launcher is reaped while runtime_ still exists.
AtspiSession::~AtspiSession() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
}

base::Result<void> AtspiSession::set_enabled(bool enabled) {
  auto connection = TRY(os::bus::Connection::open_address(address_));
  auto call = TRY(connection.new_call("org.a11y.Bus", "/org/a11y/bus",
                                      "org.freedesktop.DBus.Properties", "Set"));
  call.string("org.a11y.Status").string("IsEnabled").variant_bool(enabled);
  TRY(connection.call(call));
  return {};
}

std::vector<std::string> AtspiSession::run_script(const std::string& script,
                                                  const std::vector<std::string>& args) const {
  // env -i drops the test's own variables, so the script starts with the session's alone.
  std::string command = "env -i";
  for (const auto& e : session_environment(address_, display_, runtime_.path().string())) {
    command += " " + shell_quote(e);
  }
  command += " timeout 20 /usr/bin/python3 " +
             shell_quote(std::string(MORVEX_SOURCE_DIR) + "/src/tests/a11y/" + script);
  for (const auto& a : args)
    command += " " + shell_quote(a);
  // Standard error and the exit code are dropped: a script that fails or runs out of time shows
  // only as missing lines.
  const CommandRun run = run_command(command + " 2>/dev/null");
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace testing
