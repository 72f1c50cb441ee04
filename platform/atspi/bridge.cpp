/*
 * Public calls become commands in a locked queue, and a worker thread takes them out and applies
 * them to its tree copies in the order they came. In each round the worker opens the session bus
 * if it has none, applies the commands, dispatches both buses, reads the accessibility status
 * again if a signal marked it stale, and sleeps in poll. A status that turns on makes it join the
 * accessibility bus and serve the copies through answer_call(); one that turns off undoes this.
 * Commands for a window that is not known are dropped.
 */
#include "platform/atspi/bridge.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/overload.h"
#include "base/thread_name.h"
#include "platform/atspi/service.h"
#include "platform/os/bus.h"
#include "platform/os/waker.h"

namespace atspi {

namespace {

using os::bus::Connection;
using os::bus::Message;
using std::chrono::milliseconds;

constexpr const char* kStatusName = "org.a11y.Bus";
constexpr const char* kStatusPath = "/org/a11y/bus";
constexpr const char* kStatusIface = "org.a11y.Status";
constexpr const char* kRegistry = "org.a11y.atspi.Registry";
constexpr const char* kSocket = "org.a11y.atspi.Socket";
// The pause before the thread tries a session bus that would not open
// again.
constexpr milliseconds kRetryWait{5000};

// Commands own what they carry, so a caller may drop its own copies as soon as the call returns.
struct AddWindow {
  std::uint32_t window;
  WindowHooks hooks;
};
struct RemoveWindow {
  std::uint32_t window;
};
struct Update {
  std::uint32_t window;
  TreeUpdate update;
};
struct Active {
  std::uint32_t window;
  bool active;
};
struct Origin {
  std::uint32_t window;
  std::int32_t x;
  std::int32_t y;
};
struct AppName {
  std::string name;
};
using Command = std::variant<AddWindow, RemoveWindow, Update, Active, Origin, AppName>;

// A string_view need not end in a null byte, so its length goes along as the precision.
void log_failure(std::string_view what) {
  std::fprintf(stderr, "tarn: a11y: %.*s\n", static_cast<int>(what.size()), what.data());
}

// Properties.Get wraps its answer in a variant, which has to be entered before the boolean can be
// read. TRY returns a failed step's error to the caller.
base::Result<bool> read_bool_property(Connection& bus, const char* name) {
  auto call = TRY(bus.new_call(kStatusName, kStatusPath, "org.freedesktop.DBus.Properties", "Get"));
  call.string(kStatusIface).string(name);
  auto reply = TRY(bus.call(call));
  if (!TRY(reply.enter('v', "b"))) return base::err(fmt::format("{} is not a boolean", name));
  return reply.read_boolean();
}

}  // namespace

// The Bridge and the running thread each hold a shared_ptr to this. The mutex guards only the
// command queue; the flags and the window counter are atomics.
struct Bridge::Shared {
  std::mutex mutex;
  std::vector<Command> commands;
  os::Waker waker;
  std::atomic<bool> stop{false};
  std::atomic<bool> connected{false};
  std::atomic<std::uint32_t> next_window{1};
  std::once_flag started;
  std::thread thread;

  void push(Command command) {
    {
      // The lock ends before the wake, so the woken worker does not run into a mutex still held
      // here.
      std::lock_guard lock(mutex);
      commands.push_back(std::move(command));
    }
    waker.wake();
  }
  // call_once keeps it at one thread even when several windows are added at once. The lambda's
  // copy of self keeps this object alive while run() works on it.
  void start(const std::shared_ptr<Shared>& self) {
    std::call_once(started, [&] { thread = std::thread([self] { self->run(); }); });
  }
  void run();
};

namespace {

// The thread's own state: both buses, what it serves, and whether the
// status said on at its last reading.
class Worker {
 public:
  explicit Worker(Bridge::Shared& shared) : shared_(shared) {}
  void run();

 private:
  void open_session();
  void read_status();
  void connect();
  void disconnect();
  void take_commands();
  void apply(Command& command);
  void wait_for_work();

  Bridge::Shared& shared_;
  std::optional<Connection> session_;
  // Declared after its connection, so it is destroyed before it; the explicit teardown below keeps
  // the same order.
  std::vector<os::bus::Slot> session_slots_;
  std::optional<Connection> a11y_;
  std::vector<os::bus::Slot> a11y_slots_;
  // Set by signal handlers during dispatch and read later in the round, so several signals cost
  // one reading.
  bool status_dirty_ = true;
  // A session bus that would not open is reported once.
  bool session_failed_ = false;
  bool status_on_ = false;
  ServiceState state_;
  std::map<std::uint32_t, WindowHooks> hooks_;
};

// session_ is filled only when both watches stand. After a failure it stays empty, and run() tries
// again in a later round.
void Worker::open_session() {
  auto bus = Connection::open(os::bus::BusKind::Session);
  if (!bus) {
    // std::exchange sets the flag and yields its old value, so only the first failure is logged.
    if (!std::exchange(session_failed_, true)) {
      log_failure(
          fmt::format("no session bus, so no screen reader can find the window ({})", bus.error()));
    }
    return;
  }
  auto mark = [this](Message&) { status_dirty_ = true; };
  auto changed = bus->match_signal(kStatusName, kStatusPath, "org.freedesktop.DBus.Properties",
                                   "PropertiesChanged", mark);
  // The first argument of NameOwnerChanged is the name concerned. A status service that starts,
  // stops or is replaced calls for a new reading just as a changed property does.
  auto owner = bus->match_signal("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "NameOwnerChanged", [this](Message& m) {
                                   if (m.read_string().value_or("") == kStatusName) {
                                     status_dirty_ = true;
                                   }
                                 });
  if (!changed || !owner) {
    log_failure("cannot watch org.a11y.Status");
    return;
  }
  session_slots_.push_back(std::move(*changed));
  session_slots_.push_back(std::move(*owner));
  session_ = std::move(*bus);
  // Changes made before the watches stood sent no signal here, so a first reading is asked for
  // outright.
  status_dirty_ = true;
}

void Worker::read_status() {
  // Cleared before the calls, so a mark set while they run is not lost.
  status_dirty_ = false;
  bool on = false;
  if (session_) {
    // No owner means no status: the launcher is not asked to start.
    auto owner = session_->name_owner(kStatusName);
    if (owner && *owner) {
      // Either property is enough to turn the status on, and one that cannot be read counts as
      // off.
      on = read_bool_property(*session_, "IsEnabled").value_or(false) ||
           read_bool_property(*session_, "ScreenReaderEnabled").value_or(false);
    }
  }
  if (on == status_on_) return;
  status_on_ = on;
  if (on) {
    connect();
  } else {
    disconnect();
  }
}

// Asks the session bus for the accessibility bus's address, opens it, registers the objects and
// embeds the root under the registry's desktop. The bus and its slots stay in locals until Embed
// has answered, so an early return drops them and leaves a11y_ empty.
void Worker::connect() {
  auto fail = [](std::string_view step, const std::string& error) {
    log_failure(fmt::format("{}: {}", step, error));
  };
  auto call = session_->new_call(kStatusName, kStatusPath, "org.a11y.Bus", "GetAddress");
  if (!call) return fail("GetAddress", call.error());
  auto reply = session_->call(*call);
  if (!reply) return fail("GetAddress", reply.error());
  auto address = reply->read_string();
  if (!address) return fail("GetAddress", address.error());
  auto bus = Connection::open_address(*address);
  if (!bus) return fail("accessibility bus", bus.error());
  // Set before the objects are registered, because the references their handler writes carry this
  // name.
  state_.bus_name = bus->unique_name();

  auto serve = [this](Message& m) { return answer_call(state_, m); };
  auto root = bus->add_object(std::string(kRootPath), serve);
  auto nodes = bus->add_subtree(std::string(kAccessiblePrefix), serve);
  auto cache = bus->add_object(std::string(kCachePath), serve);
  if (!root || !nodes || !cache) return fail("objects", "cannot serve the accessible tree");

  auto embed = bus->new_call(kRegistry, std::string(kRootPath), kSocket, "Embed");
  if (!embed) return fail("Embed", embed.error());
  embed->open('r', "so").string(state_.bus_name).object_path(kRootPath).close();
  auto desktop = bus->call(*embed);
  if (!desktop) return fail("Embed", desktop.error());
  ObjectRef parent;
  if (desktop->enter('r', "so").value_or(false)) {
    parent.bus = desktop->read_string().value_or("");
    parent.path = desktop->read_object_path().value_or(std::string(kNullPath));
  }
  state_.desktop = parent;
  a11y_slots_.push_back(std::move(*root));
  a11y_slots_.push_back(std::move(*nodes));
  a11y_slots_.push_back(std::move(*cache));
  a11y_ = std::move(*bus);
  shared_.connected = true;
  // Windows added before the join hear of it here; those added later hear of it when their
  // AddWindow is applied.
  for (auto& [window, hooks] : hooks_) {
    if (hooks.on_activation) hooks.on_activation(true);
  }
}

void Worker::disconnect() {
  // Without a joined bus there is nothing to undo, so callers need not check first.
  if (!a11y_) return;
  if (auto unembed = a11y_->new_call(kRegistry, std::string(kRootPath), kSocket, "Unembed")) {
    unembed->open('r', "so").string(state_.bus_name).object_path(kRootPath).close();
    (void)a11y_->call(*unembed);
  }
  a11y_slots_.clear();
  a11y_.reset();
  state_.desktop.reset();
  shared_.connected = false;
  // The copies are emptied, so after the next on_activation(true) the toolkit has to send whole
  // trees again.
  for (auto& [window, served] : state_.windows)
    served.tree.clear();
  for (auto& [window, hooks] : hooks_) {
    if (hooks.on_activation) hooks.on_activation(false);
  }
}

void Worker::apply(Command& command) {
  std::visit(base::Overload{
                 [&](AddWindow& c) {
                   ServedWindow served;
                   // Copied, not moved, because all the hooks move into hooks_ below.
                   served.on_action = c.hooks.on_action;
                   state_.windows.emplace(c.window, std::move(served));
                   if (a11y_ && c.hooks.on_activation) c.hooks.on_activation(true);
                   hooks_.emplace(c.window, std::move(c.hooks));
                 },
                 [&](RemoveWindow& c) {
                   auto it = state_.windows.find(c.window);
                   if (it == state_.windows.end()) return;
                   // Announced while the window is still in state_, since emit_events() looks it
                   // up there and returns if it is missing.
                   if (a11y_ && it->second.tree.find(1)) {
                     emit_events(*a11y_, state_, c.window,
                                 {{.kind = EventKind::Removed, .node = 1}});
                   }
                   state_.windows.erase(it);
                   hooks_.erase(c.window);
                 },
                 [&](Update& c) {
                   auto it = state_.windows.find(c.window);
                   if (it == state_.windows.end()) return;
                   // Applied off the bus too; the events are then dropped.
                   auto events = it->second.tree.apply(std::move(c.update));
                   if (a11y_) emit_events(*a11y_, state_, c.window, events);
                 },
                 [&](Active& c) {
                   auto it = state_.windows.find(c.window);
                   if (it == state_.windows.end() || it->second.active == c.active) return;
                   it->second.active = c.active;
                   if (a11y_) emit_window_activation(*a11y_, state_, c.window, c.active);
                 },
                 [&](Origin& c) {
                   auto it = state_.windows.find(c.window);
                   if (it == state_.windows.end()) return;
                   it->second.origin_x = c.x;
                   it->second.origin_y = c.y;
                 },
                 [&](AppName& c) { state_.app_name = std::move(c.name); },
             },
             command);
}

void Worker::take_commands() {
  // Drained before the queue is taken. A push that lands after the swap then wakes the next poll,
  // while draining last could swallow its wake and leave the command lying.
  shared_.waker.drain();
  std::vector<Command> commands;
  {
    std::lock_guard lock(shared_.mutex);
    // The swap keeps the lock short, so push() never waits for the hooks and bus traffic in
    // apply().
    commands.swap(shared_.commands);
  }
  for (Command& c : commands)
    apply(c);
  if (a11y_) (void)a11y_->flush();
}

void Worker::wait_for_work() {
  std::vector<pollfd> fds{{shared_.waker.fd(), POLLIN, 0}};
  // With the buses open, they and the waker say when there is work, and a
  // call in flight gives its own time limit: an idle program sleeps.
  std::optional<milliseconds> wait;
  if (!session_) wait = kRetryWait;
  for (auto* bus : {session_ ? &*session_ : nullptr, a11y_ ? &*a11y_ : nullptr}) {
    if (!bus) continue;
    fds.push_back({bus->fd(), bus->events(), 0});
    // The shortest limit wins: 300 ms from one bus and 200 ms from the other give 200 ms.
    if (auto t = bus->timeout()) wait = wait ? std::min(*wait, *t) : *t;
  }
  ::poll(fds.data(), fds.size(), wait ? static_cast<int>(wait->count()) : -1);
}

void Worker::run() {
  while (!shared_.stop) {
    if (!session_) open_session();
    take_commands();
    if (session_ && !session_->dispatch()) {
      log_failure("the session bus went away");
      disconnect();
      session_slots_.clear();
      session_.reset();
      // Back to off, so a status found on after reopening counts as a change and joins again.
      status_on_ = false;
    }
    if (a11y_ && !a11y_->dispatch()) {
      log_failure("the accessibility bus went away");
      disconnect();
    }
    if (status_dirty_ && session_) read_status();
    if (shared_.stop) break;
    wait_for_work();
  }
  disconnect();
  session_slots_.clear();
}

}  // namespace

void Bridge::Shared::run() {
  base::set_thread_name("tarn-a11y");
  Worker(*this).run();
}

// Built at the first call, once even if threads race for it, and destroyed at program exit, where
// the destructor joins the thread.
Bridge& Bridge::shared() {
  static Bridge bridge;
  return bridge;
}

Bridge::Bridge() : shared_(std::make_shared<Shared>()) {}

Bridge::~Bridge() {
  // Set before the wake, so a worker roused from poll finds it at the loop's test. The thread is
  // not joinable if no window was ever added.
  shared_->stop = true;
  shared_->waker.wake();
  if (shared_->thread.joinable()) shared_->thread.join();
}

void Bridge::set_application_name(std::string name) {
  shared_->push(AppName{std::move(name)});
}

std::uint32_t Bridge::add_window(WindowHooks hooks) {
  // The number is handed out at once, before the worker knows the window. That works because the
  // AddWindow is queued ahead of anything the caller sends with the number.
  const std::uint32_t window = shared_->next_window++;
  shared_->push(AddWindow{window, std::move(hooks)});
  shared_->start(shared_);
  return window;
}

void Bridge::remove_window(std::uint32_t window) {
  shared_->push(RemoveWindow{window});
}

void Bridge::update(std::uint32_t window, TreeUpdate update) {
  shared_->push(Update{window, std::move(update)});
}

void Bridge::window_active(std::uint32_t window, bool active) {
  shared_->push(Active{window, active});
}

void Bridge::window_origin(std::uint32_t window, std::int32_t x, std::int32_t y) {
  shared_->push(Origin{window, x, y});
}

bool Bridge::connected() const {
  return shared_->connected;
}

}  // namespace atspi
