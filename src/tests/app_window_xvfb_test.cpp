#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "src/tests/app_driver.h"
#include "src/tests/running_morvex.h"
#include "src/tests/window_pictures.h"
#include "tarn/testing/render_scene.h"
#include "testing/fake_watcher.h"
#include "testing/private_bus.h"
#include "testing/wait_until.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;

struct WindowRun {
  const char* name;
  std::vector<std::string> args;
  const char* scene;
};

class MorvexWindow : public ::testing::TestWithParam<WindowRun> {};

// The real program opens its window on the History screen exactly as the
// same state draws in process, and closing the window ends it with status
// 0 and takes the readiness file away: a tooling run never keeps running,
// and a plain one cannot without a tray.
TEST_P(MorvexWindow, ShowsWhatTheSameStateDrawsAndClosingQuits) {
  const WindowRun& run = GetParam();
  PrivateWorld world;
  // No tray host answers on this bus.
  testing::ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS",
                         "unix:path=" + (world.dir / "no-bus").string()};
  ::testing::use_private_font_folder();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  testing::TempFolder ready;
  RunningMorvex morvex(**server, ready.path(), run.args);
  ASSERT_GT(morvex.pid(), 0);

  const std::filesystem::path file = wait_ready(ready.path(), 30s);
  ASSERT_FALSE(file.empty()) << "no readiness file";
  EXPECT_EQ(file.filename().string(), "morvex." + std::to_string(morvex.pid()));
  auto window = (*server)->find_window("Morvex");
  ASSERT_TRUE(window) << window.error();

  AppDriver app{run.args};
  leave_caption_room(app);
  if (run.scene != nullptr) {
    app.scene(run.scene);
  } else {
    // Without a recorder the first requests fail: the notice says so.
    app.setup();
    for (int i = 0; i < 500 && !app.state().notice; ++i) {
      app.frame(0.016);
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(app.state().notice);
    EXPECT_NE(app.tree().find("Daemon offline"), std::string::npos);
  }
  const tarn::RgbaImage expected = window_picture(app);
  // The window shows the same state once its own replies are in.
  EXPECT_EQ(wait_for_picture(**server, *window, expected), "");

  (*server)->send_close(*window);
  EXPECT_EQ(morvex.wait_exit(20s), 0);
  EXPECT_FALSE(std::filesystem::exists(file)) << "removed at the end";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, MorvexWindow,
    ::testing::Values(WindowRun{"DemoHistory", {"--snap=demo", "--scene", "history"}, "history"},
                      WindowRun{"NoRecorder", {}, nullptr}),
    [](const ::testing::TestParamInfo<WindowRun>& info) { return info.param.name; });

// A scene the table lacks ends the program before its window opens, with
// the table's names and status 2.
TEST(MorvexWindowScene, AnUnknownSceneListsTheScenesAndEndsWithStatusTwo) {
  PrivateWorld world;
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  testing::TempFolder ready;
  const std::filesystem::path err = world.dir / "stderr.txt";
  RunningMorvex morvex(**server, ready.path(), {"--snap=demo", "--scene", "nope"}, err);
  ASSERT_GT(morvex.pid(), 0);
  EXPECT_EQ(morvex.wait_exit(30s), 2);
  std::ifstream in(err);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The sanitizer's report may follow it.
  EXPECT_NE(
      printed.find(
          "no scene \"nope\"; scenes: history, recording-live, recording-live-delete, "
          "recording-idle, settings, recording, recording-quality, audio, add-app, delete, daemon, "
          "review, details, review-full, clips-empty, clips, clip, clip-paused, clip-failed, "
          "clip-none, clips-many, clips-delete, many\n"),
      std::string::npos)
      << printed;
  EXPECT_TRUE(std::filesystem::is_empty(ready.path())) << "no window was ready";
}

// `--hidden` starts in the tray: the window is made, painted and reported
// ready, then ends up unmapped.
TEST(MorvexWindowHidden, AHiddenStartEndsUpUnmappedAfterItsReadiness) {
  PrivateWorld world;
  ::testing::use_private_font_folder();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  testing::TempFolder ready;
  RunningMorvex morvex(**server, ready.path(), {"--snap=demo", "--hidden"});
  ASSERT_GT(morvex.pid(), 0);
  ASSERT_FALSE(wait_ready(ready.path(), 30s).empty()) << "no readiness file";
  auto window = (*server)->find_window("Morvex");
  ASSERT_TRUE(window) << window.error();
  bool mapped = true;
  for (int i = 0; i < 200 && mapped; ++i) {
    mapped = (*server)->window_mapped(*window);
    if (mapped) std::this_thread::sleep_for(25ms);
  }
  EXPECT_FALSE(mapped);
}

// With a tray host on the session bus the window hides on close and the
// program goes on, until the session ends it with status 0.
TEST(MorvexWindowTray, WithATrayClosingHidesTheWindowAndTheProgramGoesOn) {
  PrivateWorld world;
  testing::PrivateBus bus;
  testing::FakeWatcher watcher{bus};
  testing::ScopedEnv address{"DBUS_SESSION_BUS_ADDRESS", bus.address()};
  ::testing::use_private_font_folder();
  auto server = ::testing::Xvfb::start(
      {.width = 1600, .height = 1000, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  testing::TempFolder ready;
  RunningMorvex morvex(**server, ready.path(), {});
  ASSERT_GT(morvex.pid(), 0);
  ASSERT_FALSE(wait_ready(ready.path(), 30s).empty()) << "no readiness file";
  ASSERT_TRUE(testing::wait_until([&] { return !watcher.registrations().empty(); }, 5s))
      << "the tray icon never registered";
  auto window = (*server)->find_window("Morvex");
  ASSERT_TRUE(window) << window.error();

  (*server)->send_close(*window);
  EXPECT_TRUE(testing::wait_until([&] { return !(*server)->window_mapped(*window); }, 5s))
      << "the window still shows";
  int status = 0;
  EXPECT_EQ(waitpid(morvex.pid(), &status, WNOHANG), 0) << "the program ended on the close";
  kill(morvex.pid(), SIGTERM);
  EXPECT_EQ(morvex.wait_exit(20s), 0);
}

}  // namespace
}  // namespace morvex::app_testing
