#pragma once

// A notification server as a test plays it: org.freedesktop.Notifications,
// recording every Notify and sending ActionInvoked on request.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/fake_peer.h"
#include "testing/private_bus.h"

namespace testing {

struct NotifyCall {
  std::string app_name;
  std::uint32_t replaces_id = 0;
  std::string app_icon;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  // String and boolean hints, booleans as "true"/"false".
  std::map<std::string, std::string> hints;
  std::int32_t expire_timeout = 0;
  // The id answered.
  std::uint32_t id = 0;
};

class FakeNotifications {
 public:
  explicit FakeNotifications(const PrivateBus& bus);

  [[nodiscard]] std::vector<NotifyCall> calls() const;
  // Sends ActionInvoked(id, key) from the server's connection.
  bool invoke(std::uint32_t id, const std::string& key);

  FakePeer& peer() { return peer_; }

 private:
  base::Result<std::vector<os::bus::Slot>> setup(os::bus::Connection& bus);

  mutable std::mutex mutex_;
  std::vector<NotifyCall> calls_;
  std::uint32_t next_id_ = 1;
  FakePeer peer_;
};

}  // namespace testing
