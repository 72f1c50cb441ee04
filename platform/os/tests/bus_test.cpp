/*
 * Runs the bus wrapper against a private message bus, with a fake peer on a connection of its own
 * that answers calls over the real wire format. A test opens a connection by address, builds a
 * message, sends it with call and reads the reply in the order its values were written; failures
 * come back as texts, not as exceptions. Later tests cover what lies around a call: which bus the
 * environment names, which services the bus can start, and how wait, dispatch and a Waker work
 * together. Several tests change the bus variables of the whole process, so they depend on what
 * the environment holds at that moment.
 */
#include "platform/os/bus.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/waker.h"
#include "testing/fake_peer.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"

namespace os::bus {
namespace {

using std::chrono::milliseconds;

// A peer "test.Echo" whose Echo(s) answers the text and whose Typed
// answers (s, u, ay) = ("text", 7, [1, 2]).
testing::FakePeer echo_peer(const testing::PrivateBus& bus) {
  // The setup hands its slots back to the peer instead of dropping them when the lambda ends, and
  // a failing step inside TRY becomes the Result's error.
  return testing::FakePeer(bus.address(), [](Connection& c) -> base::Result<std::vector<Slot>> {
    std::vector<Slot> slots;
    slots.push_back(TRY(c.add_object("/test", [](Message& call) -> std::optional<CallAnswer> {
      if (call.is_method_call("test.Echo", "Echo")) {
        auto text = call.read_string();
        // The error's name and text reach the caller joined as "name: text", which is why the
        // tests below look for "test.Error.Bad" at the start.
        if (!text) return std::unexpected(CallError{"test.Error.Bad", text.error()});
        auto reply = Message::method_return(call);
        reply->string(*text);
        return std::move(*reply);
      }
      if (call.is_method_call("test.Echo", "Half")) {
        auto number = call.read_f64();
        if (!number) return std::unexpected(CallError{"test.Error.Bad", number.error()});
        auto reply = Message::method_return(call);
        // The half goes out bare and the untouched number inside a variant: 60.5 is answered as
        // 30.25 and a variant of 60.5, with the signature "dv".
        reply->f64(*number / 2).variant_f64(*number);
        return std::move(*reply);
      }
      if (call.is_method_call("test.Echo", "Typed")) {
        auto reply = Message::method_return(call);
        const std::uint8_t bytes[] = {1, 2};
        reply->string("text").u32(7).bytes(bytes);
        return std::move(*reply);
      }
      // No value means that this object has no answer of its own for the call.
      return std::nullopt;
    })));
    // The name is requested after the object is in place, so a caller that can reach test.Echo
    // also finds /test there.
    TRY(c.request_name("test.Echo"));
    return slots;
  });
}

TEST(Bus, CallsAPeerAndReadsItsAnswer) {
  testing::PrivateBus bus;
  auto peer = echo_peer(bus);
  ASSERT_TRUE(peer.up());
  auto connection = Connection::open_address(bus.address());
  ASSERT_TRUE(connection) << connection.error();
  // Names the bus hands out itself start with a colon; names that are requested, such as
  // test.Echo, can't.
  EXPECT_TRUE(connection->unique_name().starts_with(":"));

  auto call = connection->new_call("test.Echo", "/test", "test.Echo", "Echo");
  // The text has a letter of two bytes in UTF-8, so the round trip also shows that more than ASCII
  // survives.
  call->string("héllo");
  auto reply = connection->call(*call);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->read_string().value_or(""), "héllo");
}

// Doubles travel bare and in variants; a peer sent another type answers
// an error, not a stop.
TEST(Bus, DoublesTravelBareAndInVariants) {
  testing::PrivateBus bus;
  auto peer = echo_peer(bus);
  auto connection = Connection::open_address(bus.address());
  ASSERT_TRUE(connection);
  auto call = connection->new_call("test.Echo", "/test", "test.Echo", "Half");
  call->f64(60.5);
  auto reply = connection->call(*call);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->signature(), "dv");
  EXPECT_EQ(reply->read_f64().value_or(0), 30.25);
  // The variant has to be entered before the double inside it can be read. An error and a plain
  // "no" both end the test here.
  ASSERT_TRUE(reply->enter('v', "d").value_or(false));
  EXPECT_EQ(reply->read_f64().value_or(0), 60.5);

  auto wrong = connection->new_call("test.Echo", "/test", "test.Echo", "Half");
  // The text "60" is a string on the wire, so read_f64 in the peer fails on its type, and that
  // failure travels back as an error reply.
  wrong->string("60");
  auto refused = connection->call(*wrong);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("test.Error.Bad")) << refused.error();
}

// Reading another type than the one sent is an error of the read, and the
// message can still be read the right way afterwards.
TEST(Bus, AReadOfTheWrongTypeFailsWithoutStopping) {
  testing::PrivateBus bus;
  auto peer = echo_peer(bus);
  auto connection = Connection::open_address(bus.address());
  ASSERT_TRUE(connection);
  auto call = connection->new_call("test.Echo", "/test", "test.Echo", "Typed");
  auto reply = connection->call(*call);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->signature(), "suay");

  // The next value is the string, so these three reads fail. They must not move the read position,
  // or the read of "text" after them would miss it.
  EXPECT_FALSE(reply->read_u32());
  EXPECT_FALSE(reply->read_bytes());
  EXPECT_FALSE(reply->read_boolean());
  ASSERT_EQ(reply->read_string().value_or(""), "text");
  // The position is now at the number, so a second string read is refused and the 7 is still there
  // for read_u32.
  EXPECT_FALSE(reply->read_string());
  EXPECT_EQ(reply->read_u32().value_or(0), 7u);
  EXPECT_EQ(reply->read_bytes().value_or(std::vector<std::uint8_t>{}),
            (std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(reply->read_string());
  // At the end of the message peek succeeds and holds nothing, which tells a finished message from
  // a failed look at it.
  auto end = reply->peek();
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->has_value());
}

TEST(Bus, ErrorsOfThePeerAndOfTheBusAreTexts) {
  testing::PrivateBus bus;
  auto peer = echo_peer(bus);
  auto connection = Connection::open_address(bus.address());
  ASSERT_TRUE(connection);

  auto bad = connection->new_call("test.Echo", "/test", "test.Echo", "Echo");
  // Echo wants a string, so a number makes the peer itself answer with its error.
  bad->u32(1);
  auto refused = connection->call(*bad);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("test.Error.Bad: ")) << refused.error();

  // Nobody owns this name and no service file offers it, so the answer comes from the bus and
  // carries the bus's own error name.
  auto nobody = connection->new_call("test.Nobody", "/test", "test.Echo", "Echo");
  nobody->string("x");
  auto unknown = connection->call(*nobody);
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().starts_with("org.freedesktop.DBus.Error.ServiceUnknown: "))
      << unknown.error();
}

TEST(Bus, ACallToAStalledPeerEndsAtItsTimeLimit) {
  testing::PrivateBus bus;
  auto peer = echo_peer(bus);
  // The peer keeps its name while stalled, so the call isn't refused as unknown; just the limit of
  // 200 ms can end it.
  peer.stall();
  auto connection = Connection::open_address(bus.address());
  ASSERT_TRUE(connection);
  auto call = connection->new_call("test.Echo", "/test", "test.Echo", "Echo");
  call->string("x");
  auto reply = connection->call(*call, milliseconds(200));
  ASSERT_FALSE(reply);
  EXPECT_NE(reply.error().find("timed out"), std::string::npos) << reply.error();
}

TEST(Bus, OpensTheBusTheEnvironmentNames) {
  testing::PrivateBus bus;
  // The variable is removed after the bus is up, so opening the session bus has no address to use
  // although a bus is running.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  auto missing = Connection::open(BusKind::Session);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "DBUS_SESSION_BUS_ADDRESS is not set");
  bus.export_as(BusKind::Session);
  EXPECT_TRUE(Connection::open(BusKind::Session));
  bus.export_as(BusKind::System);
  EXPECT_TRUE(Connection::open(BusKind::System));
}

// Where the environment names no session bus and none listens at the
// user's runtime folder, the address says there is none, and opening the
// session bus still says why; a named address or a user bus stays.
struct AbsentBusCase {
  const char* name;
  // No value stands for a variable that isn't set, an empty text for one that is set to nothing;
  // both count as naming no bus.
  std::optional<std::string> address;
  bool runtime_folder;
  // Whether a socket file named "bus" lies in the runtime folder.
  bool user_bus;
  // What the variable holds after the call; no value means it must still be unset.
  std::optional<std::string> after;
};

class BusMarksAbsentSessionBus : public ::testing::TestWithParam<AbsentBusCase> {};

TEST_P(BusMarksAbsentSessionBus, OnlyWhereNoBusIsNamedOrFound) {
  const AbsentBusCase& c = GetParam();
  const testing::TempFolder runtime;
  if (c.user_bus) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string path = (runtime / "bus").native();
    // The address starts zeroed and the path must be shorter than its field, so the copied bytes
    // stay zero-terminated.
    ASSERT_LT(path.size(), sizeof at.sun_path);
    std::memcpy(at.sun_path, path.c_str(), path.size());
    // Binding creates the socket file, and closing the descriptor doesn't remove it. The case
    // therefore offers a bus by its path alone, with nobody listening behind it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    ::close(listener);
  }
  // Both variables must be set up before mark_absent_session_bus, which takes no arguments and
  // finds its state in the environment.
  const testing::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.address);
  const testing::ScopedEnv folder(
      "XDG_RUNTIME_DIR",
      c.runtime_folder ? std::optional<std::string>(runtime.path().native()) : std::nullopt);
  mark_absent_session_bus();
  const char* now = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A null pointer becomes an empty optional, so an unset variable and an empty one compare as
  // different.
  EXPECT_EQ(now != nullptr ? std::optional<std::string>(now) : std::nullopt, c.after);
  // The marker is a value in the variable, yet opening the session bus must report the same error
  // as for a variable that isn't set.
  if (c.after == kAbsentSessionBus) {
    auto opened = Connection::open(BusKind::Session);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "DBUS_SESSION_BUS_ADDRESS is not set");
  }
}

const std::string kAbsent(kAbsentSessionBus);

// The last argument names the cases after their name field. GoogleTest needs these names to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusMarksAbsentSessionBus,
    ::testing::Values(
        AbsentBusCase{"Unset", std::nullopt, false, false, kAbsent},
        AbsentBusCase{"Empty", "", true, false, kAbsent},
        AbsentBusCase{"UnsetWithAnEmptyRuntimeFolder", std::nullopt, true, false, kAbsent},
        AbsentBusCase{"UnsetWithAUserBus", std::nullopt, true, true, std::nullopt},
        AbsentBusCase{"Named", "unix:path=/run/elsewhere", true, false, "unix:path=/run/elsewhere"}),
    [](const ::testing::TestParamInfo<AbsentBusCase>& info) { return info.param.name; });

// The bus starts only what the test put in its service folder: a service
// the machine installed (a notification server, a desktop portal) is
// unknown to it, and a named one is started on demand.
TEST(Bus, StartsOnlyTheServicesTheTestNames) {
  // /bin/false ends at once with a failure and never takes the name, so an attempt to start
  // test.Named has an error of its own.
  testing::PrivateBus bus(std::vector<testing::BusService>{{"test.Named", "/bin/false"}});
  auto connection = Connection::open_address(bus.address());
  ASSERT_TRUE(connection);
  auto list = connection->new_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "ListActivatableNames");
  auto names = connection->call(*list);
  ASSERT_TRUE(names) << names.error();
  // The lists are compared whole, so one extra service picked up from the machine would fail the
  // test.
  EXPECT_EQ(names->read_strings().value_or(std::vector<std::string>{}),
            (std::vector<std::string>{"org.freedesktop.DBus", "test.Named"}));

  // ServiceUnknown shows that the bus has no service file for the name; Spawn.ChildExited shows
  // that it had one and did run the program.
  const struct {
    const char* name;
    const char* error;
  } starts[] = {
      {"org.freedesktop.Notifications", "org.freedesktop.DBus.Error.ServiceUnknown: "},
      {"org.freedesktop.portal.Desktop", "org.freedesktop.DBus.Error.ServiceUnknown: "},
      {"org.a11y.Bus", "org.freedesktop.DBus.Error.ServiceUnknown: "},
      {"test.Named", "org.freedesktop.DBus.Error.Spawn.ChildExited: "},
  };
  for (const auto& start : starts) {
    auto call = connection->new_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "StartServiceByName");
    // StartServiceByName takes the name and a number of flags, for which the bus protocol defines
    // no use.
    call->string(start.name).u32(0);
    auto reply = connection->call(*call);
    ASSERT_FALSE(reply) << start.name;
    EXPECT_TRUE(reply.error().starts_with(start.error)) << start.name << ": " << reply.error();
  }
}

TEST(Bus, ASignalReachesItsMatchAndTheWakerEndsAWait) {
  testing::PrivateBus bus;
  auto peer = echo_peer(bus);
  auto connection = Connection::open_address(bus.address());
  ASSERT_TRUE(connection);
  // Declared before the slot, so it outlives the handler that writes to it by reference.
  std::string heard;
  // The match has to exist before the peer sends, since the bus doesn't keep signals for later
  // listeners. A signal without a readable string gives "?", which ends the loop below and then
  // fails the comparison.
  auto slot = connection->match_signal("", "/test", "test.Echo", "Said",
                                       [&](Message& m) { heard = m.read_string().value_or("?"); });
  ASSERT_TRUE(slot) << slot.error();
  peer.run([](Connection& c) {
    auto signal = c.new_signal("/test", "test.Echo", "Said");
    signal->string("hi");
    (void)c.send(*signal);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // A wait may end for other traffic or at its 100 ms, so the loop waits and dispatches until the
  // handler has run, for 5 s at most.
  while (heard.empty() && std::chrono::steady_clock::now() < deadline) {
    wait(*connection, {}, milliseconds(100));
    ASSERT_TRUE(connection->dispatch());
  }
  EXPECT_EQ(heard, "hi");

  Waker waker;
  // The wake may come before or during the wait; both must end it, so the test needs no timing
  // between the threads.
  std::thread other([&] { waker.wake(); });
  const int fd = waker.fd();
  const auto before = std::chrono::steady_clock::now();
  // A wait that missed the wake would last its full 4 s and fail the 3 s check below.
  wait(*connection, std::span<const int>(&fd, 1), milliseconds(4000));
  // Joined before the drain, so the wake has surely happened by then even if bus traffic ended the
  // wait early.
  other.join();
  EXPECT_TRUE(waker.drain());
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

}  // namespace
}  // namespace os::bus
