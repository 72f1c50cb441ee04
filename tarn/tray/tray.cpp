/*
 * Runs each tray icon on a thread of its own with its own session bus connection. tray_spawn fills
 * the shared state, starts the thread and waits until the icon is registered or has failed. After
 * that the handle changes the state under its lock, sets a flag and wakes the thread, which sends
 * the matching signal. A process-wide list of running trays lets all icons be queried or withdrawn
 * at once, and destroying a handle stops and joins its thread.
 */
#include "tarn/tray/tray.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include <fmt/format.h>

#include "base/channel.h"
#include "base/thread_name.h"
#include "platform/os/bus.h"
#include "platform/os/waker.h"
#include "tarn/tray/dbus_menu.h"
#include "tarn/tray/status_notifier_item.h"
#include "tarn/tray/tray_shared.h"

namespace tarn {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";
// The limit covers the start as a whole; the steps share one deadline.
constexpr auto kStartLimit = std::chrono::seconds(3);
constexpr auto kRemoveLimit = std::chrono::seconds(1);

// Never negative: a deadline 200 ms in the past gives 0.
milliseconds left_until(Clock::time_point deadline) {
  return std::max(milliseconds(0),
                  std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

}  // namespace

// The handle's side and the thread's side of one icon.
struct TrayThread {
  // Read on the thread and changed through the handle, under the mutex it contains.
  std::shared_ptr<TrayShared> shared = std::make_shared<TrayShared>();
  TrayEventSink on_event;
  os::Waker waker;
  // The handle raises these flags and then wakes the thread. They only say that something changed;
  // the data itself is in shared.
  std::atomic<bool> menu_changed = false;
  std::atomic<bool> icon_changed = false;
  std::atomic<bool> remove_name = false;
  std::atomic<bool> stop = false;
  // Whether a watcher took the icon and still runs: a watcher that leaves
  // the bus takes the tray with it.
  std::atomic<bool> registered = false;
  // Set before the thread starts and not changed afterwards, so it is read without a lock.
  std::string name;
  std::thread thread;

  // Set once the name is given up at quit.
  std::mutex removed_mutex;
  std::condition_variable removed_cv;
  bool removed = false;
};

namespace {

using StartReport = base::Result<void>;

// The pointers are borrowed. A handle takes its entry out under this mutex before it frees the
// thread object, so an entry is usable for as long as the mutex is held.
struct LiveTrays {
  std::mutex mutex;
  std::vector<TrayThread*> trays;
};

LiveTrays& live_trays() {
  static LiveTrays live;
  return live;
}

// Process id and counter keep names apart: the second icon of process 4321 ends in "-4321-2".
std::string next_item_name() {
  static std::atomic<std::uint32_t> count = 0;
  return fmt::format("org.kde.StatusNotifierItem-{}-{}", getpid(), ++count);
}

// The callback belongs to the application; a failure in it drops that one
// event.
TrayEventSink guarded(TrayEventSink sink) {
  // The sink is called on the tray thread, where an exception that escaped would end the process.
  return [sink = std::move(sink)](TrayEvent event) {
    try {
      sink(std::move(event));
    } catch (...) {
    }
  };
}

// Waits for the watcher's answer, which makes it the step that shows whether a tray host is there.
// The name it passes must already be owned by this connection.
base::Result<void> register_with_watcher(os::bus::Connection& bus, const std::string& name,
                                         milliseconds timeout) {
  auto call =
      TRY(bus.new_call(kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem"));
  call.string(name);
  TRY(bus.call(call, timeout));
  return {};
}

// A new owner of the watcher's name is a restarted tray host: it knows
// nothing of us until we register again. A name left without an owner is
// a tray host that ended: no icon shows until another one starts. Only
// the bus itself says so.
os::bus::SignalHandler on_name_owner_changed(os::bus::Connection& bus, TrayThread& tray) {
  // Both references are kept by the handler, so the connection must not move and the tray must
  // outlive it.
  return [&bus, &tray](os::bus::Message& signal) {
    if (signal.sender() != "org.freedesktop.DBus") return;
    // The signal carries the name, its old owner and its new owner. The old one is read only to
    // get past it.
    auto owned = signal.read_string();
    (void)signal.read_string();
    auto new_owner = signal.read_string();
    if (!owned || !new_owner || *owned != kWatcher) return;
    if (new_owner->empty()) {
      tray.registered = false;
      return;
    }
    auto call =
        bus.new_call(kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisterStatusNotifierItem");
    if (!call) return;
    call->string(tray.name);
    // Sent without waiting, so that a stalled watcher holds up nothing.
    tray.registered = static_cast<bool>(bus.send(*call));
  };
}

// The slots come after the connection, so they are destroyed before it.
struct ItemBus {
  os::bus::Connection bus;
  std::vector<os::bus::Slot> slots;
};

// On the heap: the signal handler keeps the connection's address.
base::Result<std::unique_ptr<ItemBus>> start_item(TrayThread& tray, Clock::time_point deadline) {
  // A single call's usual timeout applies, unless less than that remains of the start limit.
  auto bus = TRY(os::bus::Connection::open(os::bus::BusKind::Session,
                                           std::min(left_until(deadline), os::bus::kCallTimeout)));
  auto owned = std::make_unique<ItemBus>(ItemBus{std::move(bus), {}});
  ItemBus& item = *owned;
  // The sink and shared state outlive the connection: both are the thread's.
  TrayShared& shared = *tray.shared;
  const TrayEventSink& emit = tray.on_event;
  // Objects and signal match are in place before the name is requested, so whoever finds the name
  // can already get answers, and a watcher that restarts meanwhile is noticed.
  item.slots.push_back(TRY(item.bus.add_object(kItemPath, [&shared, &emit](os::bus::Message& call) {
    return answer_item_call(call, shared, emit);
  })));
  item.slots.push_back(TRY(item.bus.add_object(kMenuPath, [&shared, &emit](os::bus::Message& call) {
    return answer_menu_call(call, shared, emit);
  })));
  item.slots.push_back(TRY(item.bus.match_signal("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "NameOwnerChanged",
                                                 on_name_owner_changed(item.bus, tray))));
  TRY(item.bus.request_name(tray.name));
  return owned;
}

void emit_signal(os::bus::Connection& bus, const char* path, const char* interface,
                 const char* member, std::optional<std::uint32_t> revision) {
  auto signal = bus.new_signal(path, interface, member);
  if (!signal) return;
  // The pair is what LayoutUpdated carries: the revision and the parent whose layout changed, 0
  // for the root. NewIcon has no arguments.
  if (revision) signal->u32(*revision).i32(0);
  (void)bus.send(*signal);
}

void give_up_name(ItemBus& item, TrayThread& tray) {
  (void)item.bus.release_name(tray.name);
  (void)item.bus.flush(milliseconds(200));
  // Reported only after the release has had up to 200 ms to leave, since tray_remove_all may
  // return as soon as this is set.
  std::lock_guard lock(tray.removed_mutex);
  tray.removed = true;
  tray.removed_cv.notify_all();
}

// The thread's main loop, left when stop is set or dispatching fails. It wakes for bus traffic,
// for the waker, or after a second at the latest.
void serve_item(ItemBus& item, TrayThread& tray) {
  const int waker = tray.waker.fd();
  bool name_given_up = false;
  while (!tray.stop) {
    os::bus::wait(item.bus, std::span<const int>(&waker, 1), milliseconds(1000));
    // Drained before the flags are read. A change made after this point leaves the waker signalled
    // and cuts the next wait short; draining later could swallow that wake.
    tray.waker.drain();
    // Clearing the flag before reading the revision merges several quick changes into one signal
    // with the newest number, and a change made later raises the flag again.
    if (tray.menu_changed.exchange(false)) {
      std::uint32_t revision = 0;
      {
        std::lock_guard lock(tray.shared->mutex);
        revision = tray.shared->revision;
      }
      emit_signal(item.bus, kMenuPath, kMenuInterface, "LayoutUpdated", revision);
    }
    if (tray.icon_changed.exchange(false))
      emit_signal(item.bus, kItemPath, kItemInterface, "NewIcon", std::nullopt);
    // The flag stays set, so the local variable keeps this to one time. The loop goes on serving
    // until stop.
    if (tray.remove_name && !name_given_up) {
      give_up_name(item, tray);
      name_given_up = true;
    }
    // A bus that went away leaves nothing to serve; the handle still joins.
    if (!item.bus.dispatch()) break;
  }
  if (!name_given_up) (void)item.bus.release_name(tray.name);
  (void)item.bus.flush(milliseconds(200));
}

// Opens the connection, registers, reports and then serves. It reports once on each path, because
// tray_spawn is waiting for that.
void tray_thread_main(TrayThread& tray, base::Sender<StartReport> report,
                      Clock::time_point deadline) {
  base::set_thread_name("tarn-tray");
  auto item = start_item(tray, deadline);
  if (!item) {
    report.send(base::err(item.error()));
    return;
  }
  if (auto registered = register_with_watcher((*item)->bus, tray.name, left_until(deadline));
      !registered) {
    report.send(base::err(registered.error()));
    return;
  }
  tray.registered = true;
  // Sent before serving starts, as serve_item returns only when the tray ends.
  report.send(StartReport{});
  serve_item(**item, tray);
}

// The watcher's name has no owner: no tray host runs in this session.
bool no_watcher(const std::string& error) {
  // The error text begins with the D-Bus error name. tray_spawn uses this to tell a session
  // without a tray from other failures.
  return error.starts_with("org.freedesktop.DBus.Error.ServiceUnknown") ||
         error.starts_with("org.freedesktop.DBus.Error.NameHasNoOwner");
}

}  // namespace

bool TrayIconImage::valid() const {
  // Widened before multiplying: 65536 by 65536 would come out as 0 in 32 bits and match an empty
  // buffer.
  return static_cast<std::uint64_t>(width) * height * 4 == rgba.size();
}

// Callable only on a temporary or a moved icon, so a chain of these calls moves the contents along
// without copying them.
TrayIcon TrayIcon::with_tooltip(std::string text) && {
  tooltip = std::move(text);
  return std::move(*this);
}

TrayIcon TrayIcon::with_menu(std::vector<TrayMenuItem> items) && {
  menu = std::move(items);
  return std::move(*this);
}

TrayHandle::TrayHandle(std::unique_ptr<TrayThread> thread) : thread_(std::move(thread)) {}
TrayHandle::TrayHandle(TrayHandle&&) noexcept = default;
TrayHandle& TrayHandle::operator=(TrayHandle&& other) noexcept {
  if (this != &other) {
    // Takes over the current icon, which is stopped and joined at the end of this block, after the
    // new one is in place. A plain move would free it through the same steps only if the pointer
    // did them, and it does not.
    TrayHandle dropped(std::move(*this));
    thread_ = std::move(other.thread_);
  }
  return *this;
}

TrayHandle::~TrayHandle() {
  // A handle that was moved from owns nothing.
  if (!thread_) return;
  {
    LiveTrays& live = live_trays();
    std::lock_guard lock(live.mutex);
    // Taken off the list first, so tray_remove_all cannot reach a thread object that is about to
    // be freed.
    std::erase(live.trays, thread_.get());
  }
  thread_->stop = true;
  // Without the wake the loop could sleep for up to a second before it saw stop.
  thread_->waker.wake();
  // The event callback runs on this thread, so a handle must not be destroyed from inside its own
  // callback.
  if (thread_->thread.joinable()) thread_->thread.join();
}

void TrayHandle::set_menu(std::vector<TrayMenuItem> menu) const {
  {
    std::lock_guard lock(thread_->shared->mutex);
    thread_->shared->menu = std::move(menu);
    // Counted under the same lock as the change, so a snapshot never pairs a new menu with an old
    // revision.
    ++thread_->shared->revision;
  }
  // Raised only after the menu is stored, so the thread finds the new state when it sees the flag.
  thread_->menu_changed = true;
  thread_->waker.wake();
}

void TrayHandle::set_icon(TrayIconImage image) const {
  // An image whose size does not match its bytes is ignored, and the old icon stays.
  if (!image.valid()) return;
  {
    std::lock_guard lock(thread_->shared->mutex);
    thread_->shared->icon = std::move(image);
  }
  thread_->icon_changed = true;
  thread_->waker.wake();
}

std::vector<TrayMenuItem> TrayHandle::menu() const {
  std::lock_guard lock(thread_->shared->mutex);
  return thread_->shared->menu;
}

TrayIconImage TrayHandle::icon() const {
  std::lock_guard lock(thread_->shared->mutex);
  return thread_->shared->icon;
}

std::expected<TrayHandle, TrayError> tray_spawn(TrayIcon icon,
                                                std::function<void(TrayEvent)> on_event) {
  if (!icon.icon.valid())
    return std::unexpected(
        TrayError{tray_error::Failed{"tray icon size doesn't match its pixels"}});
  // On the heap, because the thread keeps its address while the handle that owns it may move.
  auto tray = std::make_unique<TrayThread>();
  tray->shared->id = std::move(icon.id);
  tray->shared->title = std::move(icon.title);
  tray->shared->tooltip = std::move(icon.tooltip);
  tray->shared->menu = std::move(icon.menu);
  tray->shared->icon = std::move(icon.icon);
  // Everything the thread reads without a lock has to be set before it starts.
  tray->on_event = guarded(std::move(on_event));
  tray->name = next_item_name();

  const Clock::time_point deadline = Clock::now() + kStartLimit;
  auto [sender, receiver] = base::channel<StartReport>();
  try {
    tray->thread = std::thread(
        [raw = tray.get(), sender, deadline] { tray_thread_main(*raw, sender, deadline); });
  } catch (const std::system_error& e) {
    return std::unexpected(TrayError{tray_error::Failed{e.what()}});
  }
  // Every step of the thread's start is bounded by the same deadline; the
  // margin covers a report that is on its way.
  std::optional<StartReport> report = receiver.recv_timeout(kStartLimit + milliseconds(500));
  if (!report || !*report) {
    // The thread still uses the object, so both failures must join it before tray is freed on
    // return. The stop flag matters if it got as far as serving.
    tray->stop = true;
    tray->waker.wake();
    tray->thread.join();
    if (!report) return std::unexpected(TrayError{tray_error::Failed{"tray thread exited"}});
    if (no_watcher(report->error())) return std::unexpected(TrayError{tray_error::NoTray{}});
    return std::unexpected(TrayError{tray_error::Failed{report->error()}});
  }
  LiveTrays& live = live_trays();
  {
    std::lock_guard lock(live.mutex);
    // Listed only after a successful start, so the list holds no half-started trays.
    live.trays.push_back(tray.get());
  }
  return TrayHandle(std::move(tray));
}

bool tray_running() {
  LiveTrays& live = live_trays();
  std::lock_guard lock(live.mutex);
  return std::ranges::any_of(live.trays,
                             [](const TrayThread* tray) { return tray->registered.load(); });
}

// Asks every tray to give up its bus name and waits until they have, for at most one second in
// all. The threads keep running until their handles go.
void tray_remove_all() {
  LiveTrays& live = live_trays();
  std::lock_guard lock(live.mutex);
  for (TrayThread* tray : live.trays) {
    // All trays are asked before the first wait, so they release side by side, and three icons
    // share the one second.
    tray->remove_name = true;
    tray->waker.wake();
  }
  const Clock::time_point deadline = Clock::now() + kRemoveLimit;
  for (TrayThread* tray : live.trays) {
    std::unique_lock removed(tray->removed_mutex);
    // The condition also covers a thread that finished before the wait began, whose notification
    // would otherwise be missed.
    tray->removed_cv.wait_until(removed, deadline, [&] { return tray->removed; });
  }
}

}  // namespace tarn
