/*
 * Plays the file chooser portal on the peer's thread and lets the test drive it from another. An
 * OpenFile or SaveFile call is parsed by read_options, given a request path built from its sender
 * and token, stored, and answered with that path. respond() later emits the Response signal from
 * the path of the newest stored call, and Close calls on request paths are noted in closed_. Both
 * lists are shared between the two threads under mutex_.
 */
#include "testing/fake_portal.h"

#include <fmt/format.h>

namespace testing {

using os::bus::CallAnswer;
using os::bus::CallError;

namespace {

// Flattens the filter list into one string a test can compare. A filter "Images" with *.png and
// *.jpg followed by "All" with * gives "Images:*.png,*.jpg;All:*"; the number beside each pattern
// is read and dropped.
base::Result<std::string> read_filters(os::bus::Message& m) {
  std::string text;
  TRY(m.enter('a', "(sa(us))"));
  while (TRY(m.peek())) {
    TRY(m.enter('r', "sa(us)"));
    if (!text.empty()) text += ";";
    text += TRY(m.read_string()) + ":";
    TRY(m.enter('a', "(us)"));
    bool first = true;
    while (TRY(m.peek())) {
      TRY(m.enter('r', "us"));
      (void)TRY(m.read_u32());
      text += (first ? "" : ",") + TRY(m.read_string());
      first = false;
      TRY(m.exit());
    }
    TRY(m.exit());
    TRY(m.exit());
  }
  TRY(m.exit());
  return text;
}

base::Result<void> read_options(os::bus::Message& m, FileChooserCall& call) {
  TRY(m.enter('a', "{sv}"));
  while (TRY(m.peek())) {
    TRY(m.enter('e', "sv"));
    const std::string key = TRY(m.read_string());
    auto inner = TRY(m.peek());
    const std::string type = inner ? inner->contents : "";
    // The variant is entered with whatever type it carries, so known and unknown keys share the
    // two exits below: first the variant, then the dictionary entry.
    TRY(m.enter('v', type.c_str()));
    if (key == "handle_token") {
      call.handle_token = TRY(m.read_string());
    } else if (key == "directory") {
      call.directory = TRY(m.read_boolean());
    } else if (key == "current_name") {
      call.current_name = TRY(m.read_string());
    } else if (key == "current_folder") {
      auto bytes = TRY(m.read_bytes());
      // The folder arrives as bytes rather than a string, and each byte read is kept, zero bytes
      // included.
      call.current_folder.assign(bytes.begin(), bytes.end());
    } else if (key == "filters") {
      call.filters = TRY(read_filters(m));
    } else {
      TRY(m.skip());
    }
    TRY(m.exit());
    TRY(m.exit());
  }
  TRY(m.exit());
  return {};
}

}  // namespace

FakePortal::FakePortal(const PrivateBus& bus, std::uint32_t version)
    : version_(version),
      peer_(bus.address(), [this](os::bus::Connection& c) { return setup(c); }) {}

base::Result<std::vector<os::bus::Slot>> FakePortal::setup(os::bus::Connection& bus) {
  std::vector<os::bus::Slot> slots;
  slots.push_back(TRY(bus.add_object(
      "/org/freedesktop/portal/desktop", [this](os::bus::Message& m) -> std::optional<CallAnswer> {
        auto reply = os::bus::Message::method_return(m);
        if (!reply) return std::unexpected(CallError{"test.Bad", reply.error()});
        if (m.is_method_call("org.freedesktop.DBus.Properties", "Get")) {
          // The property asked for is not looked at: any Get on this object yields the version.
          reply->variant_u32(version_);
          return std::move(*reply);
        }
        const bool open = m.is_method_call("org.freedesktop.portal.FileChooser", "OpenFile");
        const bool save = m.is_method_call("org.freedesktop.portal.FileChooser", "SaveFile");
        if (!open && !save) return std::nullopt;
        FileChooserCall call;
        call.method = open ? "OpenFile" : "SaveFile";
        // An unreadable parent or title is recorded as "?" and the call goes on, while unreadable
        // options end it with an error.
        call.parent = m.read_string().value_or("?");
        call.title = m.read_string().value_or("?");
        if (auto read = read_options(m, call); !read)
          return std::unexpected(CallError{"test.Bad", read.error()});
        call.sender = std::string(m.sender());
        // Sender ":1.42" with token "t1" becomes "1_42" and the handle ends in "request/1_42/t1".
        // The colon and dots must go because a D-Bus object path allows neither, and a client can
        // work out the same path before the reply arrives.
        std::string sender = call.sender.substr(1);
        for (char& c : sender)
          if (c == '.') c = '_';
        call.handle =
            fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, call.handle_token);
        reply->object_path(call.handle);
        std::lock_guard lock(mutex_);
        // Stored before the reply is handed back, so a test that has seen the answer also finds
        // the call in calls().
        calls_.push_back(call);
        return std::move(*reply);
      })));
  // One handler covers all request paths, since their names are known only once a call comes in.
  slots.push_back(
      TRY(bus.add_subtree("/org/freedesktop/portal/desktop/request",
                          [this](os::bus::Message& m) -> std::optional<CallAnswer> {
                            if (!m.is_method_call("org.freedesktop.portal.Request", "Close"))
                              return std::nullopt;
                            {
                              std::lock_guard lock(mutex_);
                              closed_.emplace_back(m.path());
                            }
                            auto reply = os::bus::Message::method_return(m);
                            if (!reply)
                              return std::unexpected(CallError{"test.Bad", reply.error()});
                            return std::move(*reply);
                          })));
  // The name comes after both registrations, so a client that waits for it finds the objects in
  // place.
  TRY(bus.request_name("org.freedesktop.portal.Desktop"));
  return slots;
}

std::vector<FileChooserCall> FakePortal::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> FakePortal::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool FakePortal::respond(std::uint32_t code, const std::vector<std::string>& uris) {
  std::string handle;
  {
    std::lock_guard lock(mutex_);
    if (calls_.empty()) return false;
    // Copied out so that the lock is released before peer_.run: the peer's handlers take the same
    // mutex, and waiting for their thread while holding it would block both until the time limit.
    handle = calls_.back().handle;
  }
  return peer_.run([&](os::bus::Connection& c) {
    auto signal = c.new_signal(handle, "org.freedesktop.portal.Request", "Response");
    if (!signal) return;
    signal->u32(code).open('a', "{sv}");
    // One dictionary entry, "uris", holding a string array; an empty list still sends the key.
    signal->open('e', "sv").string("uris").variant_strings(uris).close();
    signal->close();
    (void)c.send(*signal);
  });
}

}  // namespace testing
