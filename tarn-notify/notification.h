#pragma once

// Desktop notifications and what a click on one does.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace tarn {

// A button of a notification.
struct NotificationAction {
  std::string id;
  std::string label;
};

// A text box of a notification.
struct NotificationInput {
  std::string id;
  std::string placeholder;
};

struct Notification {
  // The body is set afterwards.
  Notification(std::string tag, std::string title) : tag(std::move(tag)), title(std::move(title)) {}

  std::string tag;
  std::string title;
  std::string body;
  std::vector<NotificationAction> actions;
  std::vector<NotificationInput> inputs;
};

// The identity notifications are shown under.
struct AppIdentity {
  std::string id;
  std::optional<std::string> display_name;
  std::optional<std::string> icon;
};

// Registers the identity for this process. No notification service is part
// of this build, so it fails and notifications stay off.
base::Result<void> register_app_identity(const AppIdentity& identity);

// Shows the notification under the registered application identity; does
// nothing while no identity is registered in this process.
void show_notification(const Notification& notification);

// What a click on a notification hands the activation handler.
struct ToastActivation {
  std::string argument;
  std::vector<std::pair<std::string, std::string>> inputs;
};

using ActivationHandler = std::function<void(const ToastActivation&)>;

// The process-wide handler of notification clicks, behind its own lock;
// installing one drops the handler installed before.
void set_activation_handler(ActivationHandler handler);

// Called by the notification service, on its own thread, for a click: runs
// the installed handler. False when none is installed.
bool dispatch_activation(const ToastActivation& activation);

// Restores or shows a window of this process and brings it to the front.
// Without a window system in this build it does nothing.
void bring_window_to_front();

}  // namespace tarn
