/*
 * Runs a dbus-daemon for one test, cut off from the services installed on the machine. The
 * constructor lays out service files and a configuration in a temporary folder, spawns the daemon
 * with its standard output on a pipe, and takes the bus address from the first line printed there.
 * Failures are recorded as non-fatal test failures, so the object still exists afterwards,
 * possibly with an empty address. The destructor ends and reaps the process before the members,
 * and with them the folder, are destroyed.
 */
#include "testing/private_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

extern char** environ;

namespace testing {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(5);
constexpr std::string_view kInstalledServices = "/usr/share/dbus-1/services";

// Collects pieces until a newline arrives, as one read may return part of the line. The deadline
// is fixed once, so slow pieces cannot stretch the wait. Timeout, end of file and errors give an
// empty string.
std::string read_address_line(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Must return before poll sees a negative timeout, which would mean waiting without limit.
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line.substr(0, line.find('\n'));
}

// The session bus's own rules, less everything that reaches the machine:
// no standard service folders, no session.d includes, no systemd
// activation. Every connection may own and call any name, as on a desktop's
// session bus.
std::string bus_configuration(const std::filesystem::path& folder) {
  // The first {} takes the socket path, the second the service folder, which must stay the same as
  // PrivateBus::service_folder().
  return fmt::format(
      R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path={}</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
)",
      (folder / "bus").native(), (folder / "services").native());
}

void write_service(const std::filesystem::path& folder, const BusService& service) {
  std::ofstream out(folder / (service.name + ".service"));
  out << "[D-BUS Service]\nName=" << service.name << "\nExec=" << service.exec << "\n";
  if (!out) ADD_FAILURE() << "writing the service file of " << service.name << " failed";
}

}  // namespace

BusService installed_service(std::string_view name) {
  BusService service{std::string(name), {}};
  std::ifstream in(std::filesystem::path(kInstalledServices) / (service.name + ".service"));
  std::string line;
  // If several lines start with "Exec=", the last one wins. A file that cannot be opened ends the
  // loop at once and leaves exec empty, so the check below covers both cases.
  while (std::getline(in, line))
    if (line.starts_with("Exec=")) service.exec = line.substr(5);
  if (service.exec.empty()) ADD_FAILURE() << "no installed service file names " << name;
  return service;
}

PrivateBus::PrivateBus(const std::vector<BusService>& services) {
  // Folder, service files and configuration have to exist before the daemon is spawned, since it
  // reads them on its own.
  std::filesystem::create_directory(service_folder());
  for (const BusService& service : services)
    write_service(service_folder(), service);
  const auto configuration = folder_.write("bus.conf", bus_configuration(folder_.path()));
  const std::string config_argument = "--config-file=" + configuration.native();

  int out[2];
  // O_CLOEXEC keeps both pipe ends from leaking into the daemon; the copy that dup2 places on its
  // standard output does not carry the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const char* argv[] = {"dbus-daemon", config_argument.c_str(), "--nofork", "--print-address",
                        nullptr};
  int r = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, a daemon that exits early would not show up as end of
  // file, and the read would last until the deadline.
  close(out[1]);
  if (r != 0) {
    // The pid is unspecified after a failed spawn; -1 tells the destructor that there is no
    // process to stop.
    pid_ = -1;
    close(out[0]);
    ADD_FAILURE() << "dbus-daemon did not start";
    return;
  }
  address_ = read_address_line(out[0]);
  close(out[0]);
  // pid_ stays set here, so a daemon that started but stayed silent is still stopped by the
  // destructor.
  if (address_.empty()) ADD_FAILURE() << "dbus-daemon printed no address";
}

PrivateBus::~PrivateBus() {
  // The guard matters: kill with -1 would signal every process this user may signal, and 0 the
  // test's own process group.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waiting reaps the child, so no zombie remains and the daemon is gone before folder_ is
  // destroyed.
  waitpid(pid_, &status, 0);
}

void PrivateBus::export_as(os::bus::BusKind kind) const {
  // The final 1 replaces a value already set. The change applies to the whole test process and is
  // inherited by programs it starts later.
  setenv(kind == os::bus::BusKind::Session ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS",
         address_.c_str(), 1);
}

}  // namespace testing
