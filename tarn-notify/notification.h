#pragma once

// Desktop notifications through org.freedesktop.Notifications, the
// identity they are shown under, and what a click on one does.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace tarn {

namespace notification_action {
struct Button {
  std::string id;
  std::string label;
};
// The server has no text field: a reply is offered as a button of its
// label, and its activation carries no input.
struct Reply {
  std::string id;
  std::string placeholder;
  std::string label;
};
}  // namespace notification_action
using NotificationAction = std::variant<notification_action::Button, notification_action::Reply>;

using NotificationParams = std::vector<std::pair<std::string, std::string>>;

struct Notification {
  // The body and the lists are set afterwards.
  Notification(std::string id, std::string title) : id(std::move(id)), title(std::move(title)) {}

  // The application's name for it: a later notification of the same id
  // replaces it, and activations carry it back.
  std::string id;
  std::string title;
  std::string body;
  NotificationParams params;
  // Only the first five are offered.
  std::vector<NotificationAction> actions;
};

// The identity notifications are shown under: a desktop entry named after
// the last part of `app_id` ("v.morvex" → morvex.desktop).
struct NotificationIdentity {
  std::string app_id;
  // Empty: the app id.
  std::string display_name;
  std::optional<std::filesystem::path> icon;
  // A URL scheme the entry says it handles.
  std::optional<std::string> protocol;
};

// Writes the desktop entry under $XDG_DATA_HOME/applications and remembers
// the identity for notifications.
base::Result<void> register_notification_identity(const NotificationIdentity& identity);
// The registered application id; nothing before a registration succeeded.
std::optional<std::string> registered_app_id();
// The desktop entry's text for `identity` and the program at `exe`.
std::string notification_desktop_entry(const NotificationIdentity& identity,
                                       const std::filesystem::path& exe,
                                       const std::optional<std::string>& scheme);
// The scheme in lower case, or "not a URL scheme: " and the text.
base::Result<std::string> validate_url_scheme(std::string_view scheme);

// Queues the notification for the "tarn-notify" thread, which shows it;
// the caller never waits on the bus. True when an identity is registered
// and the thread runs: not whether the server accepted it.
bool show_notification(Notification notification);

// What a click on a notification hands the activation handler: the
// notification's id and its params, with "tarn.action" and "tarn.id" for
// a button, sorted by key and value.
struct ToastActivation {
  std::string id;
  std::vector<std::pair<std::string, std::string>> args;
};

using ActivationHandler = std::function<void(const ToastActivation&)>;

// The process-wide handler of notification clicks, behind its own lock;
// installing one drops the handler installed before.
void set_activation_handler(ActivationHandler handler);

// Runs the installed handler, on the caller's thread. False when none is
// installed.
bool dispatch_activation(const ToastActivation& activation);

// Who answers for the process's windows: the app runner fills it.
struct WindowPresence {
  std::function<void()> bring_to_front;
  std::function<bool()> in_front;
};
void set_window_presence(WindowPresence presence);

// Restores or shows a window of this process and brings it to the front;
// nothing while no presence is set.
void bring_own_window_to_front();
// Whether one of the process's windows is in front; false while no
// presence is set.
bool own_window_in_front();

}  // namespace tarn
