#pragma once

// The desktop's tray host as a test plays it: org.kde.StatusNotifierWatcher,
// which records the items that register and hears their signals.

#include <mutex>
#include <string>
#include <vector>

#include "testing/fake_peer.h"
#include "testing/private_bus.h"

namespace testing {

class FakeWatcher {
 public:
  explicit FakeWatcher(const PrivateBus& bus);

  // The service names items registered, in order, repeats included.
  [[nodiscard]] std::vector<std::string> registrations() const;
  // Item signals heard: "LayoutUpdated <revision>", "NewIcon", ...
  [[nodiscard]] std::vector<std::string> signals_heard() const;
  // The unique name that sent the last registration.
  [[nodiscard]] std::string last_sender() const;

  FakePeer& peer() { return peer_; }

 private:
  base::Result<std::vector<os::bus::Slot>> setup(os::bus::Connection& bus);

  mutable std::mutex mutex_;
  std::vector<std::string> registrations_;
  std::vector<std::string> signals_;
  std::string last_sender_;
  FakePeer peer_;
};

}  // namespace testing
