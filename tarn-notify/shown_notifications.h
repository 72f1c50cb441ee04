#pragma once

// The notifications the server last accepted, by tag: the 64 newest, so
// that a later one of the same tag replaces its predecessor on screen and
// an activation finds what it belongs to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarn-notify/notification.h"

namespace tarn {

inline constexpr std::size_t kMostShown = 64;

struct ShownNotification {
  std::string id;
  std::string tag;
  // The id the server returned.
  std::uint32_t server_id = 0;
  NotificationParams params;
  // The action keys offered: "default" and the buttons' ids.
  std::vector<std::string> actions;
};

// The id up to 64 characters, else the SipHash-1-3 (zero key) of its bytes
// and 0xFF as 16 lower-case hexadecimal digits.
std::string notification_tag(std::string_view id);

class ShownNotifications {
 public:
  // The server id last returned for `tag`.
  [[nodiscard]] std::optional<std::uint32_t> replaces(std::string_view tag) const;
  // Drops any entry of the same tag and, at 64 entries, the oldest.
  void record(ShownNotification shown);
  [[nodiscard]] const ShownNotification* find(std::uint32_t server_id) const;

 private:
  std::vector<ShownNotification> entries_;
};

// What an invoked action hands the activation handler, or nothing for a
// key that was not offered.
std::optional<ToastActivation> activation_for(const ShownNotification& shown,
                                              std::string_view action_key);

}  // namespace tarn
