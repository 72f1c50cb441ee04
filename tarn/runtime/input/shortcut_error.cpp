/*
 * Turns a ShortcutError into one line of text by a switch on its kind; InvalidAccelerator and
 * Backend append the error's detail, the other kinds ignore it.
 */
#include "tarn/runtime/input/shortcut_error.h"

namespace tarn {

std::string shortcut_error_text(const ShortcutError& error) {
  switch (error.kind) {
    case ShortcutError::Kind::AlreadyRegistered:
      return "shortcut is already registered";
    case ShortcutError::Kind::Unsupported:
      return "global shortcuts are unsupported in this desktop session";
    case ShortcutError::Kind::InvalidAccelerator:
      return "invalid accelerator: " + error.detail;
    case ShortcutError::Kind::AppNotRunning:
      return "the shortcut's app is not running";
    case ShortcutError::Kind::UnknownRegistration:
      return "unknown shortcut registration";
    case ShortcutError::Kind::PermissionDeclined:
      return "shortcut permission was declined";
    case ShortcutError::Kind::Backend:
      return "shortcut backend: " + error.detail;
  }
  // A kind cast from a number outside the enumerators ends up here.
  return "unknown shortcut registration";
}

}  // namespace tarn
