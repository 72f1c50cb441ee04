// The "tarn-notify" thread: it owns the session-bus connection that sends
// Notify and hears ActionInvoked, so that no other thread waits on the
// notification server.

#include <poll.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "base/thread_name.h"
#include "platform/os/bus.h"
#include "platform/os/waker.h"
#include "tarn-notify/notification.h"
#include "tarn-notify/registered_identity.h"
#include "tarn-notify/shown_notifications.h"

namespace tarn {
namespace {

using std::chrono::milliseconds;

// Serves as both the bus name and the interface name.
constexpr const char* kServer = "org.freedesktop.Notifications";
constexpr const char* kServerPath = "/org/freedesktop/Notifications";
// The bus may have to start the server first.
constexpr milliseconds kNotifyTimeout{10000};
// Notifications that wait while the server is slow; older ones give way.
constexpr std::size_t kMostQueued = 64;
// Counts the notification's own actions; the "default" one comes on top.
constexpr std::size_t kMostActions = 5;

// The identity is copied when the notification is queued, so a later registration does not change
// one that already waits.
struct Queued {
  Notification notification;
  RegisteredIdentity::Snapshot identity;
};

// The mutex guards the queue alone; the waker is used without it.
struct NotifyService {
  std::mutex mutex;
  std::deque<Queued> queue;
  os::Waker waker;
};

std::string action_id(const NotificationAction& action) {
  return std::visit([](const auto& a) { return a.id; }, action);
}

std::string action_label(const NotificationAction& action) {
  return std::visit([](const auto& a) { return a.label; }, action);
}

// The thread's own state: the connection, the server that answers, and
// what it has shown.
class NotifyThread {
 public:
  explicit NotifyThread(NotifyService& service) : service_(service) {}

  // Never returns. Each round waits for a wake, bus traffic or 60 seconds, then sends what is
  // queued and handles incoming signals.
  void run() {
    base::set_thread_name("tarn-notify");
    const int waker = service_.waker.fd();
    for (;;) {
      if (bus_) {
        os::bus::wait(*bus_, std::span<const int>(&waker, 1), milliseconds(60000));
      } else {
        // No connection is opened until there is something to show, so only the waker is watched.
        pollfd p{waker, POLLIN, 0};
        ::poll(&p, 1, 60000);
      }
      // Drained before the queue is taken: a notification pushed after the take wakes the next
      // wait at once. The other way round, its wake could be swallowed and it would sit until the
      // timeout.
      service_.waker.drain();
      for (Queued& queued : take_queue())
        show(queued);
      if (bus_ && !bus_->dispatch()) drop_bus();
    }
  }

 private:
  // Takes the whole queue in one swap, so callers are kept out only for that moment and not while
  // Notify is under way.
  std::deque<Queued> take_queue() {
    std::lock_guard lock(service_.mutex);
    return std::exchange(service_.queue, {});
  }

  // The slots go before the connection they were made on. Clearing server_ makes on_action_invoked
  // ignore signals until a new Notify is answered; shown_ is kept.
  void drop_bus() {
    slots_.clear();
    bus_.reset();
    server_.clear();
  }

  bool ensure_bus() {
    if (bus_ && bus_->is_open()) return true;
    drop_bus();
    auto opened = os::bus::Connection::open(os::bus::BusKind::Session);
    if (!opened) return false;
    bus_ = std::move(*opened);
    // The match names no sender, so on_action_invoked checks it. The callback captures `this`, so
    // the object must stay where it is while the slot lives.
    auto invoked = bus_->match_signal("", kServerPath, kServer, "ActionInvoked",
                                      [this](os::bus::Message& m) { on_action_invoked(m); });
    if (!invoked) {
      drop_bus();
      return false;
    }
    slots_.push_back(std::move(*invoked));
    return true;
  }

  // Any failure on the way gives this notification up; it is not queued again.
  void show(Queued& queued) {
    if (!ensure_bus()) return;
    const Notification& n = queued.notification;
    const std::string tag = notification_tag(n.id);
    auto call = bus_->new_call(kServer, kServerPath, kServer, "Notify");
    if (!call) return;
    // Collects the keys sent, without their labels, for activation_for to check a click against.
    std::vector<std::string> actions = {"default"};
    call->string(queued.identity.display_name)
        .u32(shown_.replaces(tag).value_or(0))
        .string(queued.identity.icon)
        .string(n.title)
        .string(n.body);
    // The array alternates key and label: "default", title, "open", "Open".
    call->open('a', "s").string("default").string(n.title);
    for (std::size_t i = 0; i < n.actions.size() && i < kMostActions; ++i) {
      actions.push_back(action_id(n.actions[i]));
      call->string(actions.back()).string(action_label(n.actions[i]));
    }
    call->close().open('a', "{sv}");
    call->open('e', "sv").string("desktop-entry").variant_string(queued.identity.entry).close();
    call->open('e', "sv").string("suppress-sound").variant_bool(true).close();
    // -1 leaves the expiry time to the server.
    call->close().i32(-1);
    auto reply = bus_->call(*call, kNotifyTimeout);
    if (!reply) return;
    auto server_id = reply->read_u32();
    if (!server_id) return;
    // The reply's sender is kept to compare with the sender of later signals.
    server_ = std::string(reply->sender());
    shown_.record(ShownNotification{n.id, tag, *server_id, n.params, std::move(actions)});
  }

  // Only the server that returned our ids may say one of them was acted on.
  void on_action_invoked(os::bus::Message& signal) {
    if (server_.empty() || signal.sender() != server_) return;
    auto server_id = signal.read_u32();
    auto key = signal.read_string();
    if (!server_id || !key) return;
    const ShownNotification* shown = shown_.find(*server_id);
    if (!shown) return;
    // The handler runs on this thread, so a slow one delays the notifications behind it.
    if (auto activation = activation_for(*shown, *key)) dispatch_activation(*activation);
  }

  NotifyService& service_;
  // Declared before slots_, so that the slots are destroyed first.
  std::optional<os::bus::Connection> bus_;
  std::vector<os::bus::Slot> slots_;
  std::string server_;
  ShownNotifications shown_;
};

// Started on the first notification and kept for the process's life; the
// record stays reachable so that the thread never outlives it.
NotifyService* running_service() {
  // Initialised once, even with concurrent callers. If the thread could not start, the null stays
  // and later calls do not try again.
  static NotifyService* service = [] {
    auto* started = new NotifyService;
    try {
      std::thread([started] { NotifyThread(*started).run(); }).detach();
    } catch (const std::system_error&) {
      delete started;
      return static_cast<NotifyService*>(nullptr);
    }
    return started;
  }();
  return service;
}

}  // namespace

bool show_notification(Notification notification) {
  std::optional<RegisteredIdentity::Snapshot> identity = registered_identity().snapshot();
  if (!identity) return false;
  NotifyService* service = running_service();
  if (!service) return false;
  {
    std::lock_guard lock(service->mutex);
    // With 64 waiting, the 65th pushes out the first, although its caller was already told true.
    if (service->queue.size() >= kMostQueued) service->queue.pop_front();
    service->queue.push_back(Queued{std::move(notification), std::move(*identity)});
  }
  // Woken after the push, so the thread finds the entry, and after the unlock, so it need not wait
  // for this caller.
  service->waker.wake();
  return true;
}

}  // namespace tarn
