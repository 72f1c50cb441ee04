#pragma once

// logind as a test plays it, on the bus given as the system bus: it hands
// out delay inhibitors (one end of a pipe each) and announces shutdowns.

#include <mutex>
#include <string>
#include <vector>

#include "platform/os/fd.h"
#include "testing/fake_peer.h"
#include "testing/private_bus.h"

namespace testing {

class FakeLogind {
 public:
  explicit FakeLogind(const PrivateBus& bus);

  // "what who why mode" of each Inhibit call.
  [[nodiscard]] std::vector<std::string> inhibits() const;
  // Whether every inhibitor handed out has been closed by its holder.
  [[nodiscard]] bool inhibitors_closed() const;
  bool prepare_for_shutdown(bool starting);

  FakePeer& peer() { return peer_; }

 private:
  base::Result<std::vector<os::bus::Slot>> setup(os::bus::Connection& bus);

  mutable std::mutex mutex_;
  std::vector<std::string> inhibits_;
  // Our ends of the pipes whose other ends went out.
  std::vector<os::Fd> held_;
  FakePeer peer_;
};

}  // namespace testing
