#pragma once

#include <cstdint>
#include <string>

namespace tarn {

// Why a global shortcut could not be registered.
struct ShortcutError {
  enum class Kind : std::uint8_t {
    AlreadyRegistered,
    Unsupported,
    InvalidAccelerator,
    AppNotRunning,
    UnknownRegistration,
    PermissionDeclined,
    Backend,
  };

  Kind kind = Kind::Unsupported;
  // The accelerator of InvalidAccelerator, the backend's reason of Backend.
  std::string detail;
};

[[nodiscard]] std::string shortcut_error_text(const ShortcutError& error);

}  // namespace tarn
