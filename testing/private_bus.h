#pragma once

// A message bus of the test's own: one dbus-daemon per test, stopped by its
// process id when the bus is dropped.

#include <sys/types.h>

#include <string>

#include "platform/os/bus.h"

namespace testing {

class PrivateBus {
 public:
  // Starts `dbus-daemon --session --nofork --print-address` and waits at
  // most 5 s for its address; a daemon that does not start fails the test.
  PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();

  [[nodiscard]] const std::string& address() const { return address_; }
  // Names this bus in DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS.
  void export_as(os::bus::BusKind kind) const;

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace testing
