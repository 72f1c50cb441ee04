#pragma once

// A message bus of the test's own: one dbus-daemon per test, stopped by its
// process id when the bus is dropped.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/bus.h"
#include "testing/temp_folder.h"

namespace testing {

// A service the bus may start on demand: its well-known name and the
// command line of its service file's `Exec` key.
struct BusService {
  std::string name;
  std::string exec;
};

// The service file the machine installed for `name` (below
// /usr/share/dbus-1/services), for a test that names a real service such as
// the accessibility bus launcher. A missing file fails the test and gives a
// service without a command.
BusService installed_service(std::string_view name);

class PrivateBus {
 public:
  // Starts `dbus-daemon --config-file --nofork --print-address` with a
  // configuration of the bus's own: it listens on a socket in its own
  // folder and its only service folder holds `services`, so no service
  // installed on the machine answers a test. Waits at most 5 s for the
  // address; a daemon that does not start fails the test.
  explicit PrivateBus(const std::vector<BusService>& services = {});
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();

  [[nodiscard]] const std::string& address() const { return address_; }
  [[nodiscard]] std::filesystem::path service_folder() const { return folder_ / "services"; }
  // Names this bus in DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS.
  void export_as(os::bus::BusKind kind) const;

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace testing
