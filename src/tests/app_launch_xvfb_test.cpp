#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/os/environment.h"
#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "testing/scoped_env.h"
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

// A desktop with no session bus: the environment names none and the
// runtime folder holds none. The window comes up at once, each time, no
// bus launcher runs (one on the path notes that it ran, and launches
// nothing), and the services that need the bus say so and leave the
// program working: closing the window (no tray holds it) quits.
TEST(MorvexLaunches, WithNoSessionBusTheWindowComesUpAtOnce) {
  PrivateWorld world;
  const testing::TempFolder runtime;
  const testing::TempFolder tools;
  const std::filesystem::path launched = tools / "launched";
  const std::filesystem::path launcher =
      tools.write("dbus-launch", "#!/bin/sh\ntouch '" + launched.string() + "'\nexit 1\n");
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  const std::optional<std::string> path = os::environment_value("PATH");
  const testing::ScopedEnv tools_first("PATH", tools.path().string() + ":" + path.value_or(""));
  const testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  const testing::ScopedEnv empty_runtime("XDG_RUNTIME_DIR", runtime.path().string());
  ::testing::use_private_font_folder();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  // A start that waits on a bus helper does not hang every time.
  for (int launch = 0; launch < 3; ++launch) {
    SCOPED_TRACE(launch);
    testing::TempFolder ready;
    const std::filesystem::path err = world.dir / ("stderr-" + std::to_string(launch) + ".txt");
    RunningMorvex morvex(**server, ready.path(), {}, err);
    ASSERT_GT(morvex.pid(), 0);
    ASSERT_FALSE(wait_ready(ready.path(), 30s).empty()) << "no readiness file";
    auto window = (*server)->find_window("Morvex");
    ASSERT_TRUE(window) << window.error();
    EXPECT_TRUE((*server)->wait_mapped(*window, 20s));
    (*server)->send_close(*window);
    EXPECT_EQ(morvex.wait_exit(20s), 0);
    std::ifstream in(err);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    for (const char* line : {"tray icon unavailable: DBUS_SESSION_BUS_ADDRESS is not set",
                             "no screen reader can find the window"})
      EXPECT_NE(said.find(line), std::string::npos) << said;
  }
  EXPECT_FALSE(std::filesystem::exists(launched)) << "a bus launcher ran";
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

// The window system fails under the program: another program destroys its
// window (as `xdotool windowclose` does), or the X server dies, also while
// the GPU start runs on lavapipe beside the CPU's frames. Either way it
// quits through its quit sequence, says why in one line and leaves Xlib's
// own report out.
struct WindowSystemFault {
  const char* name;
  bool server_dies;
  int status;
  const char* line;
  // TARN_GPU_ADAPTER; unset when null.
  const char* adapter = nullptr;
};

class MorvexWindowSystemFault : public ::testing::TestWithParam<WindowSystemFault> {};

TEST_P(MorvexWindowSystemFault, QuitsThroughTheQuitSequenceWithOneLine) {
  const WindowSystemFault& fault = GetParam();
  const testing::ScopedEnv adapter{
      "TARN_GPU_ADAPTER",
      fault.adapter != nullptr ? std::optional<std::string>(fault.adapter) : std::nullopt};
  PrivateWorld world;
  ::testing::use_private_font_folder();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  testing::TempFolder ready;
  const std::filesystem::path err = world.dir / "stderr.txt";
  RunningMorvex morvex(**server, ready.path(), {"--snap=demo"}, err);
  ASSERT_GT(morvex.pid(), 0);
  const std::filesystem::path file = wait_ready(ready.path(), 30s);
  ASSERT_FALSE(file.empty()) << "no readiness file";
  auto window = (*server)->find_window("Morvex");
  ASSERT_TRUE(window) << window.error();

  if (fault.server_dies) {
    (*server)->kill_server();
  } else {
    (*server)->remove_window(*window);
  }
  EXPECT_EQ(morvex.wait_exit(20s), fault.status);
  EXPECT_FALSE(std::filesystem::exists(file)) << "the quit's last steps ran";
  std::ifstream in(err);
  // The lines about the window system; the program's other notes (no
  // screen reader on this bus) stay out of it.
  std::vector<std::string> said;
  for (std::string line; std::getline(in, line);) {
    if (line.find("quitting") != std::string::npos || line.find("X server") != std::string::npos)
      said.push_back(line);
    EXPECT_EQ(line.find("X connection"), std::string::npos) << line;
    EXPECT_EQ(line.find("XIO"), std::string::npos) << line;
    EXPECT_EQ(line.find("BadWindow"), std::string::npos) << line;
  }
  ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
  EXPECT_EQ(said.front(), fault.line);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, MorvexWindowSystemFault,
    ::testing::Values(WindowSystemFault{"WindowDestroyed", false, 0,
                                        "tarn: another program destroyed the window; quitting"},
                      WindowSystemFault{"ServerDies", true, 1,
                                        "tarn: the connection to the X server was lost; quitting"},
                      WindowSystemFault{"ServerDiesWhileTheGpuStarts", true, 1,
                                        "tarn: the connection to the X server was lost; quitting",
                                        "llvmpipe"}),
    [](const ::testing::TestParamInfo<WindowSystemFault>& info) { return info.param.name; });

}  // namespace
}  // namespace morvex::app_testing
