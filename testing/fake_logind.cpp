/*
 * Plays the login manager on a private bus: each Inhibit call is answered with the write end of a
 * new pipe, while its text and the read end are kept under one mutex. A test later reads the
 * texts, or polls the kept ends to learn whether the inhibitors were released.
 */
#include "testing/fake_logind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testing {

using os::bus::CallAnswer;
using os::bus::CallError;

FakeLogind::FakeLogind(const PrivateBus& bus)
    : peer_(bus.address(), [this](os::bus::Connection& c) { return setup(c); }) {}

base::Result<std::vector<os::bus::Slot>> FakeLogind::setup(os::bus::Connection& bus) {
  std::vector<os::bus::Slot> slots;
  slots.push_back(TRY(bus.add_object(
      "/org/freedesktop/login1", [this](os::bus::Message& m) -> std::optional<CallAnswer> {
        if (!m.is_method_call("org.freedesktop.login1.Manager", "Inhibit")) return std::nullopt;
        std::string text;
        // Joins the call's four strings with spaces; one that cannot be read becomes "?", as in
        // "sleep ? why delay".
        for (int i = 0; i < 4; ++i)
          text += (i ? " " : "") + m.read_string().value_or("?");
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(CallError{"test.Bad", "pipe"});
        auto reply = os::bus::Message::method_return(m);
        if (!reply) return std::unexpected(CallError{"test.Bad", reply.error()});
        reply->unix_fd(ends[1]);
        ::close(ends[1]);
        std::lock_guard lock(mutex_);
        inhibits_.push_back(text);
        held_.emplace_back(ends[0]);
        return std::move(*reply);
      })));
  // Requested after the object is added, so whoever sees the name owned finds Inhibit answered.
  TRY(bus.request_name("org.freedesktop.login1"));
  return slots;
}

std::vector<std::string> FakeLogind::inhibits() const {
  std::lock_guard lock(mutex_);
  return inhibits_;
}

bool FakeLogind::inhibitors_closed() const {
  std::lock_guard lock(mutex_);
  for (const os::Fd& fd : held_) {
    pollfd p{fd.get(), POLLIN, 0};
    // A pipe's read end reports POLLHUP only once every copy of its write end is closed. The zero
    // timeout keeps this from blocking, and with nothing held the result is true.
    if (::poll(&p, 1, 0) != 1 || (p.revents & POLLHUP) == 0) return false;
  }
  return true;
}

bool FakeLogind::prepare_for_shutdown(bool starting) {
  return peer_.run([&](os::bus::Connection& c) {
    auto signal = c.new_signal("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                               "PrepareForShutdown");
    if (!signal) return;
    signal->boolean(starting);
    (void)c.send(*signal);
  });
}

}  // namespace testing
