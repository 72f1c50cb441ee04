/*
 * Holds one process-wide activation handler and runs it for each dispatched activation, under the
 * slot's mutex. Registering an identity returns an error here, and showing a notification or
 * raising a window does nothing.
 */
#include "tarn-notify/notification.h"

#include <mutex>
#include <optional>

namespace tarn {
namespace {

struct ActivationSlot {
  std::mutex mutex;
  std::optional<ActivationHandler> handler;
};

ActivationSlot& activation_slot() {
  static ActivationSlot slot;
  return slot;
}

}  // namespace

base::Result<void> register_app_identity(const AppIdentity&) {
  return base::err("the notification service is not part of this build");
}

// No application identity can be registered in this build yet.
void show_notification(const Notification&) {}

void set_activation_handler(ActivationHandler handler) {
  ActivationSlot& slot = activation_slot();
  // Outlives the lock below, so the replaced handler's destructor runs with the mutex free.
  std::optional<ActivationHandler> dropped;
  std::lock_guard lock(slot.mutex);
  dropped = std::exchange(slot.handler, std::move(handler));
}

bool dispatch_activation(const ToastActivation& activation) {
  ActivationSlot& slot = activation_slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.handler) return false;
  (*slot.handler)(activation);
  return true;
}

void bring_window_to_front() {}

}  // namespace tarn
