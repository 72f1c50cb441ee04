#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "src/tests/app_driver.h"
#include "src/tests/losing_device.h"
#include "src/tests/morvex_under_x.h"
#include "src/tests/window_pictures.h"
#include "tarn/runtime/commit/caption_button.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/frame/wheel_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "testing/gpu_picture.h"
#include "testing/scoped_env.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;

// lavapipe draws a 1200 x 800 frame in a few hundred milliseconds on a
// loaded machine: a scroll's frames take a while to come.
constexpr std::chrono::milliseconds kGpuLimit = 30s;

// The variables that make the program's window draw on lavapipe from its
// first frame, for the program the test starts.
struct GpuFirstProgram {
  testing::ScopedEnv cpu_first{"TARN_CPU_FIRST", "0"};
  testing::ScopedEnv adapter{"TARN_GPU_ADAPTER", "llvmpipe"};
  testing::ScopedEnv log{"TARN_GPU_LOG", "1"};
};

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The driver's state drawn by the GPU renderer the window uses, settled,
// and by the CPU renderer, with the records both drew.
struct GpuWindowPictures {
  tarn::RgbaImage gpu;
  tarn::RgbaImage cpu;
  std::vector<tarn::Instance> instances;
};

GpuWindowPictures pictures_of(tarn::testing::SceneRun& run) {
  GpuWindowPictures pictures;
  pictures.cpu = run.picture();
  pictures.instances = run.runtime().paint.display_list.instances;
  pictures.gpu = run.gpu_picture();
  return pictures;
}

// The window's grab against the CPU's picture of the same records: within
// the GPU renderer's per-kind bounds.
std::string cpu_bounds_report(::testing::Xvfb& server, std::uint64_t window,
                              const GpuWindowPictures& pictures) {
  auto grabbed = server.grab(window);
  if (!grabbed) return grabbed.error();
  if (grabbed->width != pictures.cpu.width || grabbed->height != pictures.cpu.height)
    return "another size";
  const ::testing::PictureComparison compared =
      ::testing::compare_gpu_picture(grabbed->pixels, pictures.cpu.pixels, pictures.cpu.width,
                                     pictures.cpu.height, pictures.instances);
  return compared.over_bound == 0 ? "" : compared.report();
}

// With TARN_CPU_FIRST=0 the real program opens on lavapipe: it says which
// adapter draws, its window shows what the same renderer draws in process
// (and the CPU's picture within the renderer's bounds), the close
// button's hover redraws it, and the click ends the program with status 0.
TEST(MorvexGpuWindow, TheHistoryDrawsOnTheGpuHoversAndCloses) {
  const GpuFirstProgram gpu_first;
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  const std::string printed = app.printed();
  EXPECT_NE(printed.find("tarn: GPU llvmpipe ("), std::string::npos) << printed;
  EXPECT_NE(printed.find("tarn: a surface draws with llvmpipe"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("tarn: no GPU"), std::string::npos) << printed;

  tarn::testing::SceneRun run(app.driver->hooks(), window_scene());
  (void)run.settle();
  const GpuWindowPictures pictures = pictures_of(run);
  ASSERT_FALSE(pictures.gpu.pixels.empty()) << "no lavapipe in process";
  EXPECT_EQ(wait_for_picture(*app.server, app.window, pictures.gpu, {}, kGpuLimit), "");
  EXPECT_EQ(cpu_bounds_report(*app.server, app.window, pictures), "");

  tarn::testing::SceneSize hovered = window_scene();
  hovered.clock = 1.0;
  hovered.hovered = {"tarn-caption-close"};
  const tarn::RgbaImage hover = tarn::testing::render_scene_gpu(app.driver->hooks(), hovered);
  const auto half = static_cast<std::int32_t>(tarn::caption_button_width(1.0f) / 2);
  app.server->move_pointer_in(app.window, 1200 - half,
                              static_cast<std::int32_t>(kWindowCaption / 2));
  EXPECT_EQ(wait_for_picture(*app.server, app.window, hover, {}, kGpuLimit), "");
  app.server->click(1);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// The History screen on the GPU, settled, and with the close button
// hovered.
struct HoverPictures {
  tarn::RgbaImage rest;
  tarn::RgbaImage hover;
};

HoverPictures hover_pictures(AppDriver& driver) {
  tarn::testing::SceneRun run(driver.hooks(), window_scene());
  (void)run.settle();
  HoverPictures pictures;
  pictures.rest = run.gpu_picture();
  tarn::testing::SceneSize hovered = window_scene();
  hovered.clock = 1.0;
  hovered.hovered = {"tarn-caption-close"};
  pictures.hover = tarn::testing::render_scene_gpu(driver.hooks(), hovered);
  return pictures;
}

// The program on the History screen under the device-losing layer, the
// screen's pictures, and the window showing the first of them.
void start_losing(const LosingDevice& losing, MorvexUnderXTest& app, HoverPictures& pictures) {
  losing.start(app, {"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  pictures = hover_pictures(*app.driver);
  ASSERT_FALSE(pictures.rest.pixels.empty()) << "no lavapipe in process";
  ASSERT_EQ(wait_for_picture(*app.server, app.window, pictures.rest, {}, kGpuLimit), "");
}

void hover_close_button(MorvexUnderXTest& app) {
  const auto half = static_cast<std::int32_t>(tarn::caption_button_width(1.0f) / 2);
  app.server->move_pointer_in(app.window, 1200 - half,
                              static_cast<std::int32_t>(kWindowCaption / 2));
}

// The driver loses the device the window draws with: the program makes a
// new device and surface without a restart, and the hover whose frame was
// lost shows, drawn by the new device; moving away redraws it again and
// the close button still ends the program with status 0.
TEST(MorvexGpuWindow, ALostDeviceRecoversWithoutARestart) {
  const GpuFirstProgram gpu_first;
  const LosingDevice losing;
  MorvexUnderXTest app;
  HoverPictures pictures;
  start_losing(losing, app, pictures);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  losing.lose(0);
  hover_close_button(app);
  EXPECT_EQ(wait_for_picture(*app.server, app.window, pictures.hover, {}, kGpuLimit), "")
      << app.printed();
  EXPECT_TRUE(losing.lost()) << "the device was never lost";
  const std::string printed = app.printed();
  EXPECT_EQ(occurrences(printed, "tarn: a surface draws with llvmpipe"), 2u) << printed;
  EXPECT_EQ(printed.find("GPU surface"), std::string::npos) << printed;

  app.server->move_pointer_in(app.window, -20, -20);
  EXPECT_EQ(wait_for_picture(*app.server, app.window, pictures.rest, {}, kGpuLimit), "");
  hover_close_button(app);
  EXPECT_EQ(wait_for_picture(*app.server, app.window, pictures.hover, {}, kGpuLimit), "");
  app.server->click(1);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// A GPU that takes a while to come back after the loss: the new device is
// refused twice, each time with the line that says it is tried again, and
// the third attempt draws the hover on the GPU. Refused three times, the
// window gives the GPU up with its line and draws the hover on the CPU.
TEST(MorvexGpuWindow, ALostDeviceRefusedTwiceIsReplacedAtTheThirdTryAndThriceDrawsOnTheCpu) {
  const GpuFirstProgram gpu_first;
  for (const int refused : {2, 3}) {
    SCOPED_TRACE(refused);
    const LosingDevice losing;
    MorvexUnderXTest app;
    HoverPictures pictures;
    start_losing(losing, app, pictures);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    losing.lose(refused);
    hover_close_button(app);
    if (refused == 2) {
      EXPECT_EQ(wait_for_picture(*app.server, app.window, pictures.hover, {}, kGpuLimit), "")
          << app.printed();
    } else {
      const tarn::RgbaImage cpu_hover = window_picture(*app.driver, 1.0f, {"tarn-caption-close"});
      EXPECT_EQ(wait_for_picture(*app.server, app.window, cpu_hover, {}, kGpuLimit), "")
          << app.printed();
    }
    const std::string printed = app.printed();
    EXPECT_EQ(
        occurrences(printed, "tarn: could not replace the window's GPU surface, trying again: "),
        2u)
        << printed;
    EXPECT_EQ(occurrences(printed, "tarn: the window's GPU surface could not be replaced: "),
              refused == 3 ? 1u : 0u)
        << printed;
    EXPECT_EQ(occurrences(printed, "tarn: a surface draws with llvmpipe"), refused == 3 ? 1u : 2u)
        << printed;
    app.server->click(1);
    EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
  }
}

// Three wheel notches over the list of scene "many" scroll the GPU window
// as they scroll the same runtime in process.
TEST(MorvexGpuWindow, ThreeWheelNotchesScrollTheList) {
  const GpuFirstProgram gpu_first;
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "many"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("many");
  app.server->move_pointer_in(app.window, -20, -20);
  tarn::testing::SceneRun run(app.driver->hooks(), window_scene());
  (void)run.settle();
  ASSERT_EQ(wait_for_picture(*app.server, app.window, run.gpu_picture(), {}, kGpuLimit), "")
      << "before input";
  std::optional<tarn::Point> at = centre_in(run.runtime(), "list-scroller");
  ASSERT_TRUE(at);
  at = tarn::Point{std::round(at->x), std::round(at->y)};
  app.server->move_pointer_in(app.window, static_cast<std::int32_t>(at->x),
                              static_cast<std::int32_t>(at->y));
  app.server->wheel(-3);
  tarn::Runtime& rt = run.runtime();
  tarn::host_pointer_move(rt, *at, rt.motion.clock);
  for (int notch = 0; notch < 3; ++notch)
    tarn::host_wheel_notches(rt, *at, tarn::WheelNotches{.dy = -1.0f}, rt.motion.clock);
  (void)run.settle();
  EXPECT_EQ(scroll_offset_in(run.runtime(), "games"), 300.0);
  // The list's thumb fades by the time the pointer rests on it, which the
  // window and the settled run count differently: the list is compared.
  EXPECT_EQ(
      wait_for_picture(*app.server, app.window, run.gpu_picture(), {0, 0, 1150, 800}, kGpuLimit),
      "");
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// An adapter name that matches nothing leaves the window on the CPU, with
// one line saying so; the window is the CPU's picture exactly.
TEST(MorvexGpuWindow, AnUnknownAdapterLeavesTheWindowOnTheCpuWithOneLine) {
  const testing::ScopedEnv cpu_first{"TARN_CPU_FIRST", "0"};
  const testing::ScopedEnv adapter{"TARN_GPU_ADAPTER", "no-such-gpu"};
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  EXPECT_EQ(app.shows_the_driver(), "");
  const std::string printed = app.printed();
  EXPECT_EQ(
      occurrences(printed, "tarn: no GPU: no GPU adapter matches TARN_GPU_ADAPTER=no-such-gpu"), 1u)
      << printed;
  EXPECT_EQ(occurrences(printed, "tarn: no GPU"), 1u) << printed;
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
}

}  // namespace
}  // namespace morvex::app_testing
