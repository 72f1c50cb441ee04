// The bridge on a private accessibility bus, read by a small sd-bus client:
// each call answers with its signature or the error a client relies on,
// the cache lists the tree, and one update sends its events.
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/atspi/bridge.h"
#include "testing/atspi_session.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace atspi {
namespace {

using namespace std::chrono_literals;

// Flushes what is still queued, closes the connection and drops the reference, so an early return
// out of a half-finished setup leaves no open connection.
struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusRef = std::unique_ptr<sd_bus, BusCloser>;
struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessageRef = std::unique_ptr<sd_bus_message, MessageUnref>;

// Returns null when any step fails. The raw pointer goes into its owner right after sd_bus_new, so
// the failing paths below free it too.
BusRef open_bus_client(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  BusRef ref(bus);
  // The bus-client flag makes the connection say Hello to a message bus instead of talking to a
  // single peer, and it has to be set before the start.
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    return nullptr;
  }
  return ref;
}

// The answer of one call: its body's signature, or the error's name.
struct BusAnswer {
  // Empty for an error, but also for a successful reply without a body, so a check needs the error
  // beside it.
  std::string signature;
  std::string error;
  // Keeps the reply alive: strings read with sd_bus_message_read point into it and die with it.
  MessageRef reply;
};

// The values after types go to sd-bus unchecked by the compiler, so they must match the string:
// "i" takes an int, "s" a C string, "ss" two of them. Null types send an empty body. Failures
// before the call answer with plain words instead of a D-Bus error name, so they can't match an
// expected one.
BusAnswer bus_call(sd_bus* bus, const std::string& destination, const std::string& path,
                   const char* interface, const char* member, const char* types = nullptr, ...) {
  sd_bus_message* m = nullptr;
  BusAnswer out;
  if (sd_bus_message_new_method_call(bus, &m, destination.c_str(), path.c_str(), interface,
                                     member) < 0) {
    out.error = "no message";
    return out;
  }
  MessageRef request(m);
  if (types) {
    va_list args;
    va_start(args, types);
    const int r = sd_bus_message_appendv(m, types, args);
    va_end(args);
    if (r < 0) {
      out.error = "no body";
      return out;
    }
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Blocks until the reply or an error arrives, for at most two seconds (the timeout is in
  // microseconds).
  if (sd_bus_call(bus, m, 2'000'000, &error, &reply) < 0) {
    // The name is copied first, since freeing the error releases its strings.
    out.error = error.name ? error.name : "failed";
    sd_bus_error_free(&error);
    return out;
  }
  out.reply.reset(reply);
  // The 1 asks for the signature of the whole body rather than of the container being read.
  const char* signature = sd_bus_message_get_signature(reply, 1);
  out.signature = signature ? signature : "";
  return out;
}

// Carries Click and Focus and nothing more, so DoAction's index 0 finds an action and index 7 does
// not.
Node bus_button_named(std::string name) {
  Node n;
  n.role = Role::Button;
  n.label = std::move(name);
  n.bounds = Rect{10, 10, 90, 40};
  n.actions.add(Action::Click);
  n.actions.add(Action::Focus);
  return n;
}

// The window lists both other nodes as its children, and its scale of 1 leaves their bounds
// unchanged in window pixels.
TreeUpdate first_bus_tree() {
  Node window;
  window.role = Role::Window;
  window.label = "Tester";
  window.transform = Affine::scale(1.0);
  window.bounds = Rect{0, 0, 400, 300};
  window.children = {65536, 3};
  Node status;
  status.role = Role::Status;
  TreeUpdate u;
  u.nodes = {{1, window}, {65536, bus_button_named("Save")}, {3, status}};
  u.tree = TreeInfo{1, "Tarn", "0.0.1"};
  return u;
}

// A bridge of its own on the test's accessibility bus, one window in it,
// and a client on that bus that found the bridge under the registry's
// desktop.
struct BridgeOnBus {
  // Each step needs the one before it, and a failed one returns early with name still empty. That
  // is why a test first asserts on name: client may be null until then. EXPECT is used because
  // gtest's fatal assertions can't be used in a constructor.
  BridgeOnBus() {
    auto made = ::testing::Xvfb::start();
    EXPECT_TRUE(made) << made.error();
    if (!made) return;
    server = std::move(*made);
    session = std::make_unique<::testing::AtspiSession>(bus, server->display(), true);
    if (!session->up()) return;
    bridge = std::make_unique<Bridge>();
    bridge->set_application_name("Tester");
    WindowHooks hooks;
    hooks.on_activation = [this](bool wanted) { active = wanted; };
    // The hook runs on the bridge's side while the test reads the list on its own thread, hence
    // the lock.
    hooks.on_action = [this](ActionRequest r) {
      std::lock_guard lock(mutex);
      requests.push_back(std::move(r));
    };
    window = bridge->add_window(std::move(hooks));
    // The first tree is sent once the bridge has reported that it is wanted; after ten seconds
    // without that, setup gives up.
    if (!::testing::wait_until([&] { return active.load(); }, 10s)) return;
    bridge->update(window, first_bus_tree());

    BusRef session_client = open_bus_client(bus.address());
    if (!session_client) return;
    // The accessibility bus is separate from the session bus, which is asked here for its address.
    BusAnswer address = bus_call(session_client.get(), "org.a11y.Bus", "/org/a11y/bus",
                                 "org.a11y.Bus", "GetAddress");
    // Points into the reply held by address, which outlives its use below.
    const char* text = nullptr;
    if (!address.reply || sd_bus_message_read(address.reply.get(), "s", &text) < 0) return;
    client = open_bus_client(text);
    if (!client) return;
    (void)::testing::wait_until(
        [&] {
          // Joining the desktop takes its own time, so the registry is asked again until it lists
          // a child.
          name = bridge_name();
          return !name.empty();
        },
        10s);
  }

  // The bus name of the one application under the registry's desktop.
  std::string bridge_name() {
    // A failed call or an empty desktop gives an empty string, which the caller takes as "not
    // yet".
    BusAnswer children =
        bus_call(client.get(), "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                 "org.a11y.atspi.Accessible", "GetChildren");
    if (!children.reply) return {};
    sd_bus_message* m = children.reply.get();
    if (sd_bus_message_enter_container(m, 'a', "(so)") < 0) return {};
    const char* bus_name = nullptr;
    const char* path = nullptr;
    std::string found;
    // Reading returns 0 at the end of the array. With several children the last one would win, so
    // the desktop has to hold this bridge alone.
    while (sd_bus_message_read(m, "(so)", &bus_name, &path) > 0)
      found = bus_name;
    return found;
  }

  // Written out by hand rather than through node_path, so a changed path scheme shows as failing
  // calls. Window 4 and node 65536 give ".../4/65536".
  std::string path(std::uint64_t node) const {
    return "/org/a11y/atspi/accessible/" + std::to_string(window) + "/" + std::to_string(node);
  }

  ::testing::PrivateBus bus;
  ::testing::ScopedEnv bus_env{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
  // Members go in reverse order: the client before the bridge, the bridge before the session, the
  // session before the X server whose display it uses.
  std::unique_ptr<::testing::Xvfb> server;
  std::unique_ptr<::testing::AtspiSession> session;
  std::unique_ptr<Bridge> bridge;
  std::uint32_t window = 0;
  std::atomic<bool> active{false};
  std::mutex mutex;
  std::vector<ActionRequest> requests;
  BusRef client;
  std::string name;
};

TEST(AtspiBridgeOnBus, CallsAnswerWithTheirSignaturesOrTheirErrors) {
  BridgeOnBus b;
  ASSERT_FALSE(b.name.empty()) << "the bridge never joined the desktop";
  sd_bus* c = b.client.get();
  const std::string button = b.path(65536);
  // An expected error goes with an empty signature, and an expected signature with an empty error.
  struct Case {
    const char* what;
    BusAnswer answer;
    const char* signature;
    const char* error;
  };
  // The braced list is evaluated in order, so all calls, the click included, have been answered
  // before the first check.
  Case cases[] = {
      {"the window's children",
       bus_call(c, b.name, b.path(1), "org.a11y.atspi.Accessible", "GetChildren"), "a(so)", ""},
      {"a child past the end",
       bus_call(c, b.name, b.path(1), "org.a11y.atspi.Accessible", "GetChildAtIndex", "i", 99), "",
       "org.freedesktop.DBus.Error.InvalidArgs"},
      {"a child asked by name",
       bus_call(c, b.name, b.path(1), "org.a11y.atspi.Accessible", "GetChildAtIndex", "s", "one"),
       "", "org.freedesktop.DBus.Error.InvalidArgs"},
      {"a node the tree never held",
       bus_call(c, b.name, b.path(999), "org.a11y.atspi.Accessible", "GetRole"), "",
       "org.freedesktop.DBus.Error.UnknownObject"},
      {"the button's role", bus_call(c, b.name, button, "org.a11y.atspi.Accessible", "GetRole"),
       "u", ""},
      {"the button's states", bus_call(c, b.name, button, "org.a11y.atspi.Accessible", "GetState"),
       "au", ""},
      {"the button's box",
       bus_call(c, b.name, button, "org.a11y.atspi.Component", "GetExtents", "u", 1), "(iiii)", ""},
      {"its name",
       bus_call(c, b.name, button, "org.freedesktop.DBus.Properties", "Get", "ss",
                "org.a11y.atspi.Accessible", "Name"),
       "v", ""},
      {"an action it lacks",
       bus_call(c, b.name, button, "org.a11y.atspi.Action", "DoAction", "i", 7), "",
       "org.freedesktop.DBus.Error.InvalidArgs"},
      {"a click", bus_call(c, b.name, button, "org.a11y.atspi.Action", "DoAction", "i", 0), "b",
       ""},
      {"the cache",
       bus_call(c, b.name, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems"),
       "a((so)(so)(so)iiassusau)", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(k.answer.error, k.error);
    EXPECT_EQ(k.answer.signature, k.signature);
  }
  std::lock_guard lock(b.mutex);
  // Exactly one request: the refused DoAction with index 7 must not reach the hook. Nothing waits
  // here, so the click has to be recorded by the time its reply arrives.
  ASSERT_EQ(b.requests.size(), 1u);
  EXPECT_EQ(b.requests[0].action, Action::Click);
  EXPECT_EQ(b.requests[0].target, 65536u);
}

// A signal's member and its first string argument.
struct HeardSignal {
  std::string member;
  std::string detail;
};

TEST(AtspiBridgeOnBus, AnUpdateSendsItsEventsToListeningClients) {
  BridgeOnBus b;
  ASSERT_FALSE(b.name.empty()) << "the bridge never joined the desktop";
  sd_bus* c = b.client.get();
  std::vector<HeardSignal> heard;
  const std::string rule = "type='signal',sender='" + b.name + "'";
  // Runs only inside sd_bus_process on the test's own thread, so heard needs no lock. The strings
  // are copied because the message is gone afterwards. A first argument that isn't a string leaves
  // detail empty.
  const auto collect = [](sd_bus_message* m, void* data, sd_bus_error*) {
    const char* detail = "";
    (void)sd_bus_message_read(m, "s", &detail);
    static_cast<std::vector<HeardSignal>*>(data)->push_back(
        {sd_bus_message_get_member(m), detail ? detail : ""});
    return 0;
  };
  // Waits for the bus to accept the rule, so the update below can't send its signals before the
  // client listens.
  ASSERT_GE(sd_bus_add_match(c, nullptr, rule.c_str(), collect, &heard), 0);

  Node window;
  window.role = Role::Window;
  window.label = "Tester";
  window.transform = Affine::scale(1.0);
  window.bounds = Rect{0, 0, 400, 300};
  // Adds 131072 between the two known children. Node 3 is listed but not sent again, since an
  // update carries only what changed.
  window.children = {65536, 131072, 3};
  Node renamed = bus_button_named("Save all");
  // Moved down by 10 as well as renamed, so that one update must raise both a name and a bounds
  // event.
  renamed.bounds = Rect{10, 20, 90, 50};
  TreeUpdate u;
  u.nodes = {{1, window}, {65536, renamed}, {131072, bus_button_named("Undo")}};
  b.bridge->update(b.window, std::move(u));

  const auto has = [&](const char* member, const char* detail) {
    for (const HeardSignal& h : heard) {
      if (h.member == member && h.detail == detail) return true;
    }
    return false;
  };
  const bool all = ::testing::wait_until(
      [&] {
        // Handles everything already queued, then sleeps up to 50 ms for more; what arrives during
        // the sleep is read in the next round.
        while (sd_bus_process(c, nullptr) > 0) {
        }
        (void)sd_bus_wait(c, 50'000);
        // The order of the signals is left open: each only has to have been heard once.
        return has("PropertyChange", "accessible-name") && has("AddAccessible", "") &&
               has("ChildrenChanged", "add") && has("BoundsChanged", "");
      },
      10s);
  std::string seen;
  for (const HeardSignal& h : heard)
    seen += h.member + " " + h.detail + "\n";
  EXPECT_TRUE(all) << seen;
}

}  // namespace
}  // namespace atspi
