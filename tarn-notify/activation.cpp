/*
 * Keeps two process-wide slots, one for the click handler and one for the window callbacks, each
 * behind its own mutex. A click runs the handler under its lock, while the window callbacks are
 * copied out and run unlocked.
 */
#include <mutex>
#include <optional>

#include "tarn-notify/notification.h"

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

struct PresenceSlot {
  std::mutex mutex;
  WindowPresence presence;
};

PresenceSlot& presence_slot() {
  static PresenceSlot slot;
  return slot;
}

}  // namespace

void set_activation_handler(ActivationHandler handler) {
  ActivationSlot& slot = activation_slot();
  // Declared before the lock, so the old handler is destroyed only after the mutex is released.
  std::optional<ActivationHandler> dropped;
  std::lock_guard lock(slot.mutex);
  dropped = std::exchange(slot.handler, std::move(handler));
}

bool dispatch_activation(const ToastActivation& activation) {
  ActivationSlot& slot = activation_slot();
  // Held while the handler runs, so the handler must not install another one or dispatch again.
  std::lock_guard lock(slot.mutex);
  // An installed nullptr is a present but empty function, which would throw if called.
  if (!slot.handler || !*slot.handler) return false;
  (*slot.handler)(activation);
  return true;
}

void set_window_presence(WindowPresence presence) {
  PresenceSlot& slot = presence_slot();
  WindowPresence dropped;
  std::lock_guard lock(slot.mutex);
  dropped = std::exchange(slot.presence, std::move(presence));
}

void bring_own_window_to_front() {
  PresenceSlot& slot = presence_slot();
  std::function<void()> bring;
  {
    std::lock_guard lock(slot.mutex);
    bring = slot.presence.bring_to_front;
  }
  if (bring) bring();
}

bool own_window_in_front() {
  PresenceSlot& slot = presence_slot();
  std::function<bool()> in_front;
  {
    std::lock_guard lock(slot.mutex);
    in_front = slot.presence.in_front;
  }
  return in_front && in_front();
}

}  // namespace tarn
