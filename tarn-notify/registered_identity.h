#pragma once

// The identity a successful registration leaves for the notification
// thread, behind its own lock.

#include <mutex>
#include <optional>
#include <string>

namespace tarn {

struct RegisteredIdentity {
  struct Snapshot {
    std::string app_id;
    // The desktop entry's name without ".desktop", for the server's
    // "desktop-entry" hint.
    std::string entry;
    std::string display_name;
    std::string icon;
  };

  std::optional<Snapshot> snapshot();

  std::mutex mutex;
  std::optional<std::string> app_id;
  std::string entry;
  std::string display_name;
  std::string icon;
  std::optional<std::string> scheme;
};

RegisteredIdentity& registered_identity();

}  // namespace tarn
