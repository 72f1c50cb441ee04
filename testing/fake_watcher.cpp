/*
 * Accepts tray item registrations on the peer's thread and logs them together with the signals
 * items send. setup() installs one method handler and two signal matches; everything they record
 * goes under mutex_, and the accessors return copies for the test's thread. The records carry over
 * a peer restart, as that runs setup() again on the same object.
 */
#include "testing/fake_watcher.h"

#include <fmt/format.h>

namespace testing {

using os::bus::CallAnswer;

FakeWatcher::FakeWatcher(const PrivateBus& bus)
    : peer_(bus.address(), [this](os::bus::Connection& c) { return setup(c); }) {}

base::Result<std::vector<os::bus::Slot>> FakeWatcher::setup(os::bus::Connection& bus) {
  std::vector<os::bus::Slot> slots;
  slots.push_back(TRY(bus.add_object(
      "/StatusNotifierWatcher", [this](os::bus::Message& call) -> std::optional<CallAnswer> {
        if (!call.is_method_call("org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem"))
          return std::nullopt;
        auto service = call.read_string();
        if (!service) return std::unexpected(os::bus::CallError{"test.Bad", service.error()});
        {
          std::lock_guard lock(mutex_);
          // Recorded before the reply is made, so an item that has its answer is already listed.
          registrations_.push_back(*service);
          last_sender_ = std::string(call.sender());
        }
        auto reply = os::bus::Message::method_return(call);
        if (!reply) return std::unexpected(os::bus::CallError{"test.Bad", reply.error()});
        return std::move(*reply);
      })));
  // Both matches share this handler, so menu and item signals land in one list in the order heard.
  // A LayoutUpdated with revision 3 is kept as "LayoutUpdated 3", and with an unreadable revision
  // as "LayoutUpdated 0"; other signals keep just their name.
  auto heard = [this](os::bus::Message& signal) {
    std::string text(signal.member());
    if (signal.member() == "LayoutUpdated")
      text += fmt::format(" {}", signal.read_u32().value_or(0));
    std::lock_guard lock(mutex_);
    signals_.push_back(std::move(text));
  };
  slots.push_back(TRY(bus.match_signal("", "/MenuBar", "com.canonical.dbusmenu", "", heard)));
  slots.push_back(
      TRY(bus.match_signal("", "/StatusNotifierItem", "org.kde.StatusNotifierItem", "", heard)));
  // Claimed after the matches are in place, so signals from an item that waits for this name are
  // heard from the start.
  TRY(bus.request_name("org.kde.StatusNotifierWatcher"));
  return slots;
}

std::vector<std::string> FakeWatcher::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

std::vector<std::string> FakeWatcher::signals_heard() const {
  std::lock_guard lock(mutex_);
  return signals_;
}

std::string FakeWatcher::last_sender() const {
  std::lock_guard lock(mutex_);
  return last_sender_;
}

}  // namespace testing
