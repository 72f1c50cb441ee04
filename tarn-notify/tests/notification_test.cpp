/*
 * Tests the activation and presence slots, the desktop entry, the tags and the whole way from
 * show_notification to a fake server on a private bus and back to the handler. The handler, the
 * presence, the registered identity and the notification thread belong to the process and outlive
 * a single test. Tests therefore remove the callbacks they installed, and some expectations depend
 * on what ran earlier in the same process.
 */
#include "tarn-notify/notification.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tarn-notify/shown_notifications.h"
#include "testing/fake_notifications.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace tarn {
namespace {

TEST(ActivationTest, OneHandlerAtATime) {
  // Holds only while no earlier test has left a handler installed.
  EXPECT_FALSE(dispatch_activation({}));
  int first = 0;
  int second = 0;
  set_activation_handler([&](const ToastActivation&) { ++first; });
  set_activation_handler([&](const ToastActivation&) { ++second; });
  EXPECT_TRUE(dispatch_activation({"arg", {}}));
  // The second handler took the first one's place and was not added to it.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // The handlers capture locals by reference, so none may stay installed once the test returns.
  set_activation_handler(nullptr);
}

TEST(NotificationTest, StartsWithoutBodyOrLists) {
  Notification n("recording-started", "Recording started");
  EXPECT_EQ(n.id, "recording-started");
  EXPECT_TRUE(n.body.empty());
  EXPECT_TRUE(n.actions.empty() && n.params.empty());
}

// A file that cannot be opened reads as an empty string, so a missing entry shows up as a failed
// comparison.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The space in the program's path shows the quoting. The second case has an empty display name, so
// Name falls back to the app id, and its "MyApp" shows that the entry takes the scheme from the
// separate argument.
TEST(NotificationIdentityTest, TheDesktopEntryNamesTheProgramAndItsScheme) {
  struct Case {
    NotificationIdentity identity;
    std::optional<std::string> scheme;
    const char* expected;
  };
  const Case cases[] = {
      {{"v.morvex", "Morvex", std::nullopt, std::nullopt},
       std::nullopt,
       "[Desktop Entry]\nType=Application\nName=Morvex\nExec=\"/opt/m 1/morvex\"\n"
       "NoDisplay=true\n"},
      {{"v.demo", "", "/icons/d.png", "MyApp"},
       "myapp",
       "[Desktop Entry]\nType=Application\nName=v.demo\nExec=\"/opt/m 1/morvex\" %u\n"
       "Icon=/icons/d.png\nNoDisplay=true\nMimeType=x-scheme-handler/myapp;\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(notification_desktop_entry(c.identity, "/opt/m 1/morvex", c.scheme), c.expected);
}

TEST(NotificationIdentityTest, BadIdsAndSchemesAreRefusedBeforeAnythingIsWritten) {
  testing::TempFolder data;
  // Sends the registration's output to the temporary folder, where the test can see that nothing
  // was created.
  testing::ScopedEnv home("XDG_DATA_HOME", data.path().string());
  struct Case {
    NotificationIdentity identity;
    const char* error;
  };
  const Case cases[] = {
      {{"a\\b", "A", {}, {}}, "not an app id: a\\b"},
      {{"v.", "A", {}, {}}, "not an app id: v."},
      {{"v.x/y", "A", {}, {}}, "not an app id: v.x/y"},
      {{"v.x", "A", {}, "m"}, "not a URL scheme: m"},
      {{"v.x", "A", {}, "1ab"}, "not a URL scheme: 1ab"},
      {{"v.x", "A", {}, "a_b"}, "not a URL scheme: a_b"},
  };
  for (const Case& c : cases) {
    auto registered = register_notification_identity(c.identity);
    ASSERT_FALSE(registered) << c.error;
    EXPECT_EQ(registered.error(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(data / "applications"));
  // The registered identity is never cleared, so this and the next line need a process in which no
  // registration has succeeded yet; the NotificationsOnBus tests come later.
  EXPECT_FALSE(registered_app_id());
  EXPECT_FALSE(show_notification(Notification("a", "A")));
  EXPECT_EQ(validate_url_scheme("My.App+2").value_or(""), "my.app+2");
}

// Gives each test its own data folder, bus and fake server, and registers "v.morvex" on top of
// them. The notification thread carries over from test to test and opens a new connection when its
// old one is no longer open.
struct NotificationsOnBus : ::testing::Test {
  NotificationsOnBus() {
    bus.export_as(os::bus::BusKind::Session);
    auto registered =
        register_notification_identity(NotificationIdentity{"v.morvex", "Morvex", {}, {}});
    // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(registered) << registered.error();
  }

  // Returns the calls seen so far even when the wait fails, so the tests check the size before
  // they index.
  std::vector<testing::NotifyCall> wait_for_calls(std::size_t count) {
    testing::wait_until([&] { return server.calls().size() >= count; });
    return server.calls();
  }

  // The order matters: home reads the path of data, and server is built on bus.
  testing::TempFolder data;
  testing::ScopedEnv home{"XDG_DATA_HOME", data.path().string()};
  testing::PrivateBus bus;
  testing::FakeNotifications server{bus};
};

TEST_F(NotificationsOnBus, WritesTheEntryAndSendsNotifyWithItsHints) {
  EXPECT_EQ(registered_app_id().value_or(""), "v.morvex");
  const std::string entry = read_text(data / "applications" / "morvex.desktop");
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\nName=Morvex\nExec=\""))
      << entry;
  EXPECT_NE(entry.find("\nNoDisplay=true\n"), std::string::npos) << entry;

  Notification n("recording-started", "Recording started");
  n.body = "The game is being recorded";
  n.actions.push_back(notification_action::Button{"open", "Open"});
  ASSERT_TRUE(show_notification(n));
  auto calls = wait_for_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].app_name, "Morvex");
  // The thread's list of shown notifications also outlives a test, so 0 is right only for an id
  // that no earlier test in the process has shown.
  EXPECT_EQ(calls[0].replaces_id, 0u);
  EXPECT_EQ(calls[0].summary, "Recording started");
  EXPECT_EQ(calls[0].body, "The game is being recorded");
  // The body click comes first as "default" with the title for its label, then each button as key
  // and label.
  EXPECT_EQ(calls[0].actions,
            (std::vector<std::string>{"default", "Recording started", "open", "Open"}));
  EXPECT_EQ(calls[0].hints, (std::map<std::string, std::string>{{"desktop-entry", "morvex"},
                                                                {"suppress-sound", "true"}}));
  EXPECT_EQ(calls[0].expire_timeout, -1);
}

// The calls are numbered in sending order: 0 and 1 are "same", 2 to 65 are tag1 to tag64, 66 is
// "same" again and 67 is tag2 again.
TEST_F(NotificationsOnBus, ATagReplacesItsLastNotificationUntilSixtyFourOthersPushItOut) {
  ASSERT_TRUE(show_notification(Notification("same", "One")));
  ASSERT_TRUE(show_notification(Notification("same", "Two")));
  auto calls = wait_for_calls(2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].replaces_id, calls[0].id);

  // Exactly as many as the queue holds, so none is dropped even if the thread takes none of them
  // meanwhile.
  for (int i = 1; i <= 64; ++i)
    ASSERT_TRUE(show_notification(Notification("tag" + std::to_string(i), "T")));
  // Waits until the queue has emptied, so the next two cannot push anything out of it.
  ASSERT_EQ(wait_for_calls(66).size(), 66u);
  ASSERT_TRUE(show_notification(Notification("same", "Three")));
  ASSERT_TRUE(show_notification(Notification("tag2", "Again")));
  calls = wait_for_calls(68);
  ASSERT_EQ(calls.size(), 68u);
  // Recording tag64 found 64 entries and removed the oldest, "same", so its return counts as new.
  EXPECT_EQ(calls[66].replaces_id, 0u);
  // Recording "Three" then removed tag1 but not tag2, whose first call is number 3.
  EXPECT_EQ(calls[67].replaces_id, calls[3].id);
}

TEST_F(NotificationsOnBus, AnInvokedActionReachesTheHandlerAndTheWindowComesForward) {
  // Atomic because the handler, and with it the presence callback, runs on the notification
  // thread.
  std::atomic<int> raised = 0;
  set_window_presence(WindowPresence{[&] { ++raised; }, [] { return false; }});
  std::mutex mutex;
  std::vector<ToastActivation> seen;
  set_activation_handler([&](const ToastActivation& activation) {
    {
      // Released before the window is raised, so no callback runs with the test's mutex held.
      std::lock_guard lock(mutex);
      seen.push_back(activation);
    }
    bring_own_window_to_front();
  });
  Notification n("alert", "Alert");
  // Given out of order, to show that the handler receives them sorted.
  n.params = {{"b", "2"}, {"a", "1"}};
  n.actions.push_back(notification_action::Button{"open", "Open"});
  ASSERT_TRUE(show_notification(n));
  auto calls = wait_for_calls(1);
  ASSERT_EQ(calls.size(), 1u);

  // An unknown id and an action that was not offered are ignored.
  ASSERT_TRUE(server.invoke(calls[0].id + 7, "default"));
  // The two invocations to be ignored go first: had one been accepted, it would stand in `seen`
  // ahead of the expected entries.
  ASSERT_TRUE(server.invoke(calls[0].id, "nothing"));
  ASSERT_TRUE(server.invoke(calls[0].id, "default"));
  ASSERT_TRUE(server.invoke(calls[0].id, "open"));
  // raised goes up after the push into `seen`, so 2 means that both activations are recorded.
  ASSERT_TRUE(testing::wait_until([&] { return raised == 2; }));
  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 2u);
  using Args = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(seen[0].id, "alert");
  EXPECT_EQ(seen[0].args, (Args{{"a", "1"}, {"b", "2"}}));
  // A button adds its key and the notification's id; the "default" click above carried the params
  // alone.
  EXPECT_EQ(seen[1].args,
            (Args{{"a", "1"}, {"b", "2"}, {"tarn.action", "open"}, {"tarn.id", "alert"}}));
  // Both callbacks refer to locals of this test and must be gone before it returns.
  set_activation_handler(nullptr);
  set_window_presence({});
}

TEST_F(NotificationsOnBus, ASignalFromAnotherPeerActivatesNothing) {
  std::atomic<int> activations = 0;
  set_activation_handler([&](const ToastActivation&) { ++activations; });
  ASSERT_TRUE(show_notification(Notification("alert", "Alert")));
  auto calls = wait_for_calls(1);
  ASSERT_EQ(calls.size(), 1u);
  // This peer sets up no slots of its own; it only sends.
  testing::FakePeer impostor(bus.address(), [](os::bus::Connection&) {
    return base::Result<std::vector<os::bus::Slot>>{};
  });
  impostor.run([&](os::bus::Connection& c) {
    auto signal = c.new_signal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               "ActionInvoked");
    // The id and the key are ones the thread would accept, so the sender is all that sets this
    // signal apart.
    signal->u32(calls[0].id).string("default");
    (void)c.send(*signal);
    // Answered only once the bus has routed the signal before it.
    (void)c.name_owner("org.freedesktop.DBus");
  });
  // The same click from the real server does count, which shows that the handler and the id were
  // in order.
  ASSERT_TRUE(server.invoke(calls[0].id, "default"));
  ASSERT_TRUE(testing::wait_until([&] { return activations >= 1; }));
  EXPECT_EQ(activations, 1);
  set_activation_handler(nullptr);
}

TEST_F(NotificationsOnBus, AStalledServerHoldsUpNoCaller) {
  // Stalled before anything is queued, so no Notify gets an answer.
  server.peer().stall();
  // Each Notify would wait 10 s for the stalled server: a caller that
  // waited on it would hold this test far past its time.
  for (int i = 0; i < 100; ++i)
    ASSERT_TRUE(show_notification(Notification("n" + std::to_string(i), "N")));
  // 100 notifications exceed the 64 queue places, and show_notification still returned true each
  // time.
  EXPECT_TRUE(server.calls().empty());
}

TEST(ShownNotificationsTest, LongIdsGetAHashedTag) {
  // 64 characters are still within the limit and stay as they are.
  EXPECT_EQ(notification_tag(std::string(64, 'a')), std::string(64, 'a'));
  // 64 characters but 128 bytes in UTF-8: the limit counts characters, so this id is kept too.
  const std::string wide = [] {
    std::string text;
    for (int i = 0; i < 64; ++i)
      text += "é";
    return text;
  }();
  EXPECT_EQ(notification_tag(wide), wide);
  // One character over the limit gives the hash, padded to 16 hexadecimal digits.
  const std::string tag = notification_tag(std::string(65, 'a'));
  EXPECT_EQ(tag.size(), 16u);
  EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(WindowPresenceTest, NoWindowIsInFrontUntilThePresenceSaysSo) {
  // With no presence set both callbacks are empty; this call answers false and the next does
  // nothing, where calling an empty std::function would throw.
  EXPECT_FALSE(own_window_in_front());
  bring_own_window_to_front();
  set_window_presence(WindowPresence{[] {}, [] { return true; }});
  EXPECT_TRUE(own_window_in_front());
  // Puts the empty presence back for whatever runs next in the process.
  set_window_presence({});
}

}  // namespace
}  // namespace tarn
