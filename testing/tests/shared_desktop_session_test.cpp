#include "testing/shared_desktop_session.h"

#include <X11/Xlib.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tarn-spell/spelling_languages.h"
#include "tarn-spell/spelling_service.h"
#include "testing/command_run.h"
#include "testing/xvfb.h"
#include "testing/wait_until.h"

namespace testing {
namespace {

using namespace std::chrono_literals;

// What the next journey finds of the input: where the pointer is and
// whether a key or button is down, read over a connection of its own.
struct InputState {
  int x = 0;
  int y = 0;
  bool held = false;
};

InputState input_state(const std::string& display_name) {
  InputState state;
  Display* display = XOpenDisplay(display_name.c_str());
  if (display == nullptr) return state;
  ::Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &state.x, &state.y, &x, &y,
                &mask);
  char keys[32];
  XQueryKeymap(display, keys);
  state.held = (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
  for (char byte : keys)
    state.held = state.held || byte != 0;
  XCloseDisplay(display);
  return state;
}

void notify(std::string_view title) {
  const CommandRun sent = run_command(
      "timeout 5 gdbus call --session --dest org.freedesktop.Notifications --object-path "
      "/org/freedesktop/Notifications --method org.freedesktop.Notifications.Notify journey 0 "
      "'' '" +
      std::string(title) + "' 'a body' '[]' '{}' 5000 2>&1");
  ASSERT_EQ(sent.code, 0) << sent.out;
}

// The process that owns a name on the session's bus.
pid_t owner_of(std::string_view name) {
  const CommandRun run = run_command(
      "timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus "
      "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID string:" +
      std::string(name) + " 2>/dev/null");
  const std::size_t at = run.out.find("uint32 ");
  return at == std::string::npos ? 0 : static_cast<pid_t>(std::atol(run.out.c_str() + at + 7));
}

struct LeftBehind {
  const char* name;
  std::vector<SessionService> services;
  // What the first journey does and leaves so.
  std::function<void(DesktopSession&)> leave;
  // Whether the next journey may have the session again.
  bool kept;
};

class SharedDesktopSessionAfter : public ::testing::TestWithParam<LeftBehind> {};

// A journey gives its session back and the next that asks for the same
// options takes it: the same X server when nothing of the first journey
// stays, a new one when it left a window or a service ended, and either
// way the second journey starts as in a new session: a folder and HOME of
// its own, the pointer where a new server puts it, no key or button held,
// dunst with nothing shown, the test's own HOME between journeys.
TEST_P(SharedDesktopSessionAfter, TheNextJourneyFindsTheSessionAsNew) {
  const LeftBehind& c = GetParam();
  const std::string own_home = std::getenv("HOME");
  DesktopSession::Options options;
  options.services = c.services;
  pid_t first_server = 0;
  std::filesystem::path first_folder;
  std::size_t started = 0;
  {
    auto first = take_desktop_session(options);
    ASSERT_TRUE(first) << first.error();
    // One binary's run may have kept a session of these options already.
    started = desktop_sessions_started();
    first_server = (*first)->x().pid();
    first_folder = (*first)->folder();
    EXPECT_EQ(std::getenv("HOME"), (*first)->home().string());
    ASSERT_NO_FATAL_FAILURE(c.leave(**first));
  }
  EXPECT_EQ(std::getenv("HOME"), own_home);
  EXPECT_FALSE(std::filesystem::exists(first_folder));

  auto second = take_desktop_session(options);
  ASSERT_TRUE(second) << second.error();
  DesktopSession& s = **second;
  EXPECT_EQ(s.x().pid() == first_server, c.kept);
  EXPECT_EQ(desktop_sessions_started(), started + (c.kept ? 0 : 1));
  EXPECT_NE(s.folder(), first_folder);
  EXPECT_EQ(std::getenv("HOME"), s.home().string());
  EXPECT_TRUE(std::filesystem::is_directory(s.recordings() / "timelines"));
  const InputState input = input_state(s.x().display());
  EXPECT_EQ(input.x, static_cast<int>(options.width / 2));
  EXPECT_EQ(input.y, static_cast<int>(options.height / 2));
  EXPECT_FALSE(input.held);
  if (!c.services.empty()) {
    EXPECT_EQ(s.notification_history().find("Left behind"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Journeys, SharedDesktopSessionAfter,
    ::testing::Values(
        LeftBehind{"Nothing", {}, [](DesktopSession&) {}, true},
        LeftBehind{"InputHeldAndThePointerMoved",
                   {},
                   [](DesktopSession& s) {
                     s.x().move_pointer(7, 9);
                     s.x().key("Shift_L", true);
                     s.x().press_button(1, true);
                   },
                   true},
        LeftBehind{"ANotificationShown",
                   {SessionService::Notifications},
                   [](DesktopSession& s) {
                     notify("Left behind");
                     ASSERT_TRUE(wait_until(
                         [&] {
                           return s.notification_history().find("Left behind") != std::string::npos;
                         },
                         10s));
                   },
                   true},
        LeftBehind{"AWindowShown",
                   {},
                   [](DesktopSession& s) {
                     ASSERT_TRUE(s.x().wait_mapped(s.x().map_cover(10, 10, 50, 50)));
                   },
                   false},
        LeftBehind{"AServiceEnded",
                   {SessionService::Notifications},
                   [](DesktopSession& s) {
                     const pid_t dunst = owner_of("org.freedesktop.Notifications");
                     ASSERT_GT(dunst, 0);
                     ::kill(dunst, SIGKILL);
                     ASSERT_TRUE(wait_until(
                         [&] { return !s.bus_name_owned("org.freedesktop.Notifications"); }, 10s));
                   },
                   false}),
    [](const ::testing::TestParamInfo<LeftBehind>& info) { return info.param.name; });

// The X server ends under a journey with the test's connection open: the
// next request on it returns nothing instead of ending the test's process,
// the journey fails saying why, and the next journey gets a new session,
// as it does when a kept session's server ends between journeys.
TEST(SharedDesktopSession, AJourneyWhoseXServerEndsFailsAndTheNextGetsANewOne) {
  const DesktopSession::Options options;
  std::size_t started = 0;
  pid_t first_server = 0;
  {
    auto first = take_desktop_session(options);
    ASSERT_TRUE(first) << first.error();
    started = desktop_sessions_started();
    Xvfb& x = (*first)->x();
    first_server = x.pid();
    ASSERT_EQ(::kill(first_server, SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return !x.running(); }, 10s));
    EXPECT_FALSE(x.connection_lost()) << "no request met the loss yet";
    EXPECT_EQ(x.root_children(), 0u);
    EXPECT_TRUE(x.connection_lost());
    EXPECT_FALSE(x.find_window("Morvex", 50ms));
    EXPECT_NONFATAL_FAILURE(first->reset(), "ended during the journey");
  }
  auto second = take_desktop_session(options);
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE((*second)->x().pid(), first_server);
  EXPECT_EQ(desktop_sessions_started(), started + 1);
  EXPECT_GT((*second)->x().root_children(), 0u) << "openbox's windows";
  EXPECT_FALSE((*second)->x().connection_lost());

  // A kept session whose server ends while no journey holds it.
  Xvfb& kept = (*second)->x();
  const pid_t kept_server = kept.pid();
  second->reset();
  ASSERT_EQ(::kill(kept_server, SIGKILL), 0);
  ASSERT_TRUE(wait_until([&] { return !kept.running(); }, 10s));
  auto third = take_desktop_session(options);
  ASSERT_TRUE(third) << third.error();
  EXPECT_NE((*third)->x().pid(), kept_server);
  EXPECT_EQ(desktop_sessions_started(), started + 2);
  EXPECT_FALSE((*third)->x().connection_lost());
}

// Two journeys of one process open the system's en_US dictionary, the
// first on the spelling worker's thread, the second on the test's own: each
// journey's word lists are made in its own configuration folder, though
// GLib keeps the configuration folder of the process's first ask for good,
// and the first journey's folder does not come back.
TEST(SharedDesktopSession, EachJourneysSpellingWordListsStayInItsFolder) {
  DesktopSession::Options options;
  options.window_manager = false;
  tarn::set_spelling_languages({"en_US"});
  const auto word_lists = [](const DesktopSession& s) {
    return s.home() / ".config/enchant/en_US.dic";
  };
  std::filesystem::path first_folder;
  {
    auto first = take_desktop_session(options);
    ASSERT_TRUE(first) << first.error();
    first_folder = (*first)->folder();
    ASSERT_TRUE(
        wait_until([] { return tarn::spelling_ranges("recordign")->size() == 1; }, 20s));
    EXPECT_TRUE(std::filesystem::exists(word_lists(**first)));
  }
  auto second = take_desktop_session(options);
  ASSERT_TRUE(second) << second.error();
  ASSERT_FALSE(tarn::spelling_suggestions("recordign").empty());
  EXPECT_TRUE(std::filesystem::exists(word_lists(**second)));
  EXPECT_FALSE(std::filesystem::exists(first_folder));
  tarn::set_spelling_languages({});
}

}  // namespace
}  // namespace testing
