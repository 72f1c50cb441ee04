#include <gtest/gtest.h>

#include "morvex_programs.h"
#include "src/os.h"
#include "tarn-notify/notification.h"
#include "tarn/app/single_instance.h"
#include "tarn/window/launch_forwarding.h"
#include "testing/command_run.h"
#include "testing/fake_notifications.h"
#include "testing/private_bus.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "testing/wait_until.h"

namespace morvex {
namespace {

TEST(DesktopServicesTest, NoNotificationWhileOneOfOurWindowsIsInFront) {
  testing::TempFolder data;
  testing::ScopedEnv home("XDG_DATA_HOME", data.path().string());
  testing::PrivateBus bus;
  bus.export_as(os::bus::BusKind::Session);
  testing::FakeNotifications server(bus);
  ASSERT_TRUE(tarn::register_notification_identity({"v.morvex", "Morvex", {}, {}}));

  bool in_front = true;
  tarn::set_window_presence(tarn::WindowPresence{[] {}, [&] { return in_front; }});
  notify_unless_foreground("recording-started", "Recording started", "in front");
  in_front = false;
  notify_unless_foreground("recording-stopped", "Recording stopped", "behind");
  ASSERT_TRUE(testing::wait_until([&] { return !server.calls().empty(); }));
  // The notification thread sends in order: the first was never queued.
  EXPECT_EQ(server.calls().size(), 1u);
  EXPECT_EQ(server.calls()[0].body, "behind");
  tarn::set_window_presence({});
}

// The test is the running Morvex; a second one hands its arguments over and
// ends with status 0.
TEST(DesktopServicesTest, ASecondMorvexHandsItsArgumentsOverAndEnds) {
  testing::TempFolder runtime;
  testing::ScopedEnv dir("XDG_RUNTIME_DIR", runtime.path().string());
  // The loop's waker takes the launch, so that it stays pending.
  tarn::set_launch_links(tarn::LaunchLinks{nullptr, [] { return true; }, nullptr});
  ASSERT_TRUE(tarn::single_instance_or_hand_over("v.morvex"));
  testing::CommandRun second = testing::run_command("XDG_RUNTIME_DIR='" + runtime.path().string() +
                                                    "' '" MORVEX_EXE "' --hidden a");
  EXPECT_EQ(second.code, 0);
  ASSERT_TRUE(testing::wait_until([] { return !tarn::pending_launches().empty(); }));
  EXPECT_EQ(tarn::pending_launches()[0].args, (std::vector<std::string>{"--hidden", "a"}));
}

}  // namespace
}  // namespace morvex
