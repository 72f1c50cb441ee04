/*
 * Answers Notify calls on the peer's thread and keeps each parsed call for the test's thread to
 * read. A call passes through read_notify and read_hints, gets its id and is stored before the
 * reply is handed back. The stored calls and the id counter share one mutex and carry over a peer
 * restart, which runs setup again on the same object.
 */
#include "testing/fake_notifications.h"

namespace testing {

using os::bus::CallAnswer;
using os::bus::CallError;

namespace {

base::Result<std::map<std::string, std::string>> read_hints(os::bus::Message& m) {
  std::map<std::string, std::string> hints;
  if (!TRY(m.enter('a', "{sv}"))) return base::err("hints missing");
  while (TRY(m.peek())) {
    TRY(m.enter('e', "sv"));
    std::string key = TRY(m.read_string());
    auto inner = TRY(m.peek());
    if (inner && inner->contents == "s") {
      TRY(m.enter('v', "s"));
      hints[key] = TRY(m.read_string());
      TRY(m.exit());
    } else if (inner && inner->contents == "b") {
      TRY(m.enter('v', "b"));
      hints[key] = TRY(m.read_boolean()) ? "true" : "false";
      TRY(m.exit());
    } else {
      // Hints of another type, such as a byte, are skipped whole and leave no key in the map.
      TRY(m.skip());
    }
    TRY(m.exit());
  }
  TRY(m.exit());
  return hints;
}

base::Result<NotifyCall> read_notify(os::bus::Message& m) {
  NotifyCall call;
  // The reads are positional and must follow the argument order susssasa{sv}i.
  call.app_name = TRY(m.read_string());
  call.replaces_id = TRY(m.read_u32());
  call.app_icon = TRY(m.read_string());
  call.summary = TRY(m.read_string());
  call.body = TRY(m.read_string());
  call.actions = TRY(m.read_strings());
  call.hints = TRY(read_hints(m));
  call.expire_timeout = TRY(m.read_i32());
  return call;
}

}  // namespace

FakeNotifications::FakeNotifications(const PrivateBus& bus)
    : peer_(bus.address(), [this](os::bus::Connection& c) { return setup(c); }) {}

base::Result<std::vector<os::bus::Slot>> FakeNotifications::setup(os::bus::Connection& bus) {
  std::vector<os::bus::Slot> slots;
  slots.push_back(TRY(bus.add_object(
      "/org/freedesktop/Notifications", [this](os::bus::Message& m) -> std::optional<CallAnswer> {
        if (!m.is_method_call("org.freedesktop.Notifications", "Notify")) return std::nullopt;
        auto call = read_notify(m);
        if (!call) return std::unexpected(CallError{"test.Bad", call.error()});
        auto reply = os::bus::Message::method_return(m);
        if (!reply) return std::unexpected(CallError{"test.Bad", reply.error()});
        std::lock_guard lock(mutex_);
        // replaces_id 7 is answered with 7 and leaves the counter alone; replaces_id 0 takes the
        // counter, so the first two new notifications get 1 and 2.
        call->id = call->replaces_id != 0 ? call->replaces_id : next_id_++;
        reply->u32(call->id);
        calls_.push_back(*call);
        return std::move(*reply);
      })));
  // Requested last, so the object already answers when a client sees the name appear.
  TRY(bus.request_name("org.freedesktop.Notifications"));
  return slots;
}

std::vector<NotifyCall> FakeNotifications::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// The id is sent as given and is not looked up in calls_.
bool FakeNotifications::invoke(std::uint32_t id, const std::string& key) {
  return peer_.run([&](os::bus::Connection& c) {
    auto signal = c.new_signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               "ActionInvoked");
    if (!signal) return;
    signal->u32(id).string(key);
    (void)c.send(*signal);
  });
}

}  // namespace testing
