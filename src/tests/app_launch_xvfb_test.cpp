#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "testing/temp_folder.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;

// No tray host answers on this bus: closing the window quits.
struct NoTray {
  testing::ScopedEnv bus;
  explicit NoTray(const PrivateWorld& world)
      : bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (world.dir / "no-bus").string()) {}
};

// A second Morvex of the same user hands its launch to the running one and
// ends; the running one brings its hidden window back.
TEST(MorvexLaunches, ASecondLaunchBringsTheHiddenWindowBackAndEnds) {
  PrivateWorld world;
  const NoTray no_tray(world);
  ::testing::use_private_font_folder();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  testing::TempFolder ready;
  RunningMorvex first(**server, ready.path(), {"--hidden"});
  ASSERT_GT(first.pid(), 0);
  ASSERT_FALSE(wait_ready(ready.path(), 30s).empty()) << "no readiness file";
  auto window = (*server)->find_window("Morvex");
  ASSERT_TRUE(window) << window.error();
  bool mapped = true;
  for (int i = 0; i < 400 && mapped; ++i) {
    mapped = (*server)->window_mapped(*window);
    if (mapped) std::this_thread::sleep_for(25ms);
  }
  ASSERT_FALSE(mapped) << "the hidden start";

  testing::TempFolder second_ready;
  RunningMorvex second(**server, second_ready.path(), {});
  EXPECT_EQ(second.wait_exit(20s), 0);
  EXPECT_TRUE(std::filesystem::is_empty(second_ready.path())) << "the second opened no window";
  EXPECT_TRUE((*server)->wait_mapped(*window, 20s)) << "the first shows its window again";

  (*server)->send_close(*window);
  EXPECT_EQ(first.wait_exit(20s), 0);
}

class MorvexSessionEnd : public ::testing::TestWithParam<int> {};

// The session's end reaches the program as a signal: it quits through its
// quit sequence, so the status is 0 and the readiness file is gone.
TEST_P(MorvexSessionEnd, ASessionSignalQuitsThroughTheQuitSequence) {
  PrivateWorld world;
  ::testing::use_private_font_folder();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  testing::TempFolder ready;
  RunningMorvex morvex(**server, ready.path(), {"--snap=demo"});
  ASSERT_GT(morvex.pid(), 0);
  const std::filesystem::path file = wait_ready(ready.path(), 30s);
  ASSERT_FALSE(file.empty()) << "no readiness file";
  ASSERT_EQ(kill(morvex.pid(), GetParam()), 0);
  EXPECT_EQ(morvex.wait_exit(20s), 0);
  EXPECT_FALSE(std::filesystem::exists(file)) << "removed at the end";
}

INSTANTIATE_TEST_SUITE_P(Signals, MorvexSessionEnd, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGTERM ? "Terminate" : "HangUp";
                         });

}  // namespace
}  // namespace morvex::app_testing
