#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "src/tests/app_driver.h"
#include "src/tests/losing_device.h"
#include "src/tests/morvex_under_x.h"
#include "src/tests/window_pictures.h"
#include "tarn/render/frame_drift.h"
#include "tarn/runtime/commit/caption_button.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/render_scene.h"
#include "testing/gpu_picture.h"
#include "testing/scoped_env.h"
#include "testing/xvfb.h"

namespace morvex::app_testing {
namespace {

using namespace std::chrono_literals;

// lavapipe builds its pipelines and draws a 1200 x 800 frame in a few
// seconds on a loaded machine: the bound of a failing wait, not a timing.
constexpr std::chrono::milliseconds kHandOverLimit = 60s;

std::size_t handover_occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

struct DriftLine {
  unsigned long differing = 0;
  unsigned long compared = 0;
  unsigned long over_two = 0;
  unsigned long max = 0;
};

std::optional<DriftLine> drift_line_in(const std::string& printed) {
  const std::size_t at = printed.find("tarn: cpu boot drift: ");
  if (at == std::string::npos) return std::nullopt;
  DriftLine line;
  if (std::sscanf(printed.c_str() + at,
                  "tarn: cpu boot drift: %lu of %lu px differ from the GPU's first frame, %lu by "
                  "more than 2 (max %lu)",
                  &line.differing, &line.compared, &line.over_two, &line.max) != 4)
    return std::nullopt;
  return line;
}

// How a grab differs from both renderers' pictures: empty when it is the
// CPU's exactly or the GPU's within its per-kind bounds of the CPU's.
std::string handover_grab_report(const tarn::RgbaImage& grabbed, const tarn::RgbaImage& cpu,
                                 std::span<const tarn::Instance> instances) {
  if (picture_differences(grabbed, cpu).empty()) return "";
  if (grabbed.width != cpu.width || grabbed.height != cpu.height) return "another size";
  const ::testing::PictureComparison compared =
      ::testing::compare_gpu_picture(grabbed.pixels, cpu.pixels, cpu.width, cpu.height, instances);
  return compared.over_bound == 0 ? "" : compared.report();
}

// The real program opens on the CPU and, with lavapipe named, hands its
// window to the GPU: every grab from its first frame until the drift line
// is one of the two renderers' pictures, never another; the drift between
// the CPU's last frame and the GPU's first stays within the renderers'
// bounds; the GPU then answers a hover, and closing ends the program with
// status 0 under the loop's pixel check.
TEST(MorvexHandOver, TheWindowMovesToTheGpuWithoutAFlash) {
  const testing::ScopedEnv adapter{"TARN_GPU_ADAPTER", "llvmpipe"};
  const testing::ScopedEnv drift{"TARN_CPU_BOOT_DRIFT", "1"};
  const testing::ScopedEnv loop_check{"TARN_LOOP_CHECK", "2"};
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  tarn::testing::SceneRun run(app.driver->hooks(), window_scene());
  (void)run.settle();
  const tarn::RgbaImage cpu = run.picture();
  const std::vector<tarn::Instance> instances = run.runtime().paint.display_list.instances;

  std::size_t grabs = 0;
  const auto until = std::chrono::steady_clock::now() + kHandOverLimit;
  while (!drift_line_in(app.printed()) && std::chrono::steady_clock::now() < until) {
    auto grabbed = app.server->grab(app.window);
    ASSERT_TRUE(grabbed) << grabbed.error();
    ASSERT_EQ(handover_grab_report(*grabbed, cpu, instances), "") << "grab " << grabs;
    ++grabs;
  }
  const std::string printed = app.printed();
  const std::optional<DriftLine> line = drift_line_in(printed);
  ASSERT_TRUE(line) << printed;
  EXPECT_GT(grabs, 0u);
  EXPECT_EQ(line->compared, 960000u);
  // The same frame on both renderers in process: the GPU's within its
  // bounds, and the program's hand-over drifting no further than it.
  const tarn::RgbaImage gpu = run.gpu_picture();
  ASSERT_FALSE(gpu.pixels.empty()) << "no lavapipe in process";
  EXPECT_EQ(::testing::compare_gpu_picture(gpu.pixels, cpu.pixels, cpu.width, cpu.height, instances)
                .over_bound,
            0u);
  const tarn::DriftCounts in_process = tarn::count_cpu_boot_drift(
      {std::as_bytes(std::span(cpu.pixels)), cpu.width * 4, cpu.width, cpu.height, true},
      {std::as_bytes(std::span(gpu.pixels)), gpu.width * 4, gpu.width, gpu.height, true});
  EXPECT_LE(line->over_two, in_process.over_two) << printed;
  EXPECT_EQ(handover_occurrences(printed, "tarn: cpu boot drift: "), 1u) << printed;
  EXPECT_EQ(printed.find("stays on the CPU renderer"), std::string::npos) << printed;
  auto after = app.server->grab(app.window);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(handover_grab_report(*after, cpu, instances), "");

  tarn::testing::SceneSize hovered = window_scene();
  hovered.clock = 1.0;
  hovered.hovered = {"tarn-caption-close"};
  const tarn::RgbaImage hover = tarn::testing::render_scene_gpu(app.driver->hooks(), hovered);
  const auto half = static_cast<std::int32_t>(tarn::caption_button_width(1.0f) / 2);
  app.server->move_pointer_in(app.window, 1200 - half,
                              static_cast<std::int32_t>(kWindowCaption / 2));
  EXPECT_EQ(wait_for_picture(*app.server, app.window, hover, {}, kHandOverLimit), "");
  app.server->click(1);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
  // The hover's frames redrew only their rectangles, and each of them
  // equals the same frame drawn whole.
  const std::string closed = app.printed();
  unsigned long compared = 0;
  unsigned long differing = 1;
  const std::size_t at = closed.find("tarn: loop pixel check: ");
  ASSERT_NE(at, std::string::npos) << closed;
  ASSERT_EQ(std::sscanf(closed.c_str() + at,
                        "tarn: loop pixel check: %lu loop-only frames compared with whole frames, "
                        "%lu differ (at the end)",
                        &compared, &differing),
            2)
      << closed;
  EXPECT_GE(compared, 1u);
  EXPECT_EQ(differing, 0u);
}

// A window handed over to the GPU whose device the driver then loses (the
// test's Vulkan layer fails the next submission once its file appears)
// goes on drawing on a new device, without a restart: the hover whose
// frame was lost shows, and closing ends the program with status 0.
TEST(MorvexHandOver, AHandedOverWindowOutlivesALostDevice) {
  const testing::ScopedEnv adapter{"TARN_GPU_ADAPTER", "llvmpipe"};
  const testing::ScopedEnv drift{"TARN_CPU_BOOT_DRIFT", "1"};
  const testing::ScopedEnv log{"TARN_GPU_LOG", "1"};
  const LosingDevice losing;
  MorvexUnderXTest app;
  losing.start(app, {"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  const auto until = std::chrono::steady_clock::now() + kHandOverLimit;
  while (!drift_line_in(app.printed()) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(drift_line_in(app.printed())) << app.printed();

  tarn::testing::SceneSize hovered = window_scene();
  hovered.clock = 1.0;
  hovered.hovered = {"tarn-caption-close"};
  const tarn::RgbaImage hover = tarn::testing::render_scene_gpu(app.driver->hooks(), hovered);
  ASSERT_FALSE(hover.pixels.empty()) << "no lavapipe in process";
  losing.lose(0);
  const auto half = static_cast<std::int32_t>(tarn::caption_button_width(1.0f) / 2);
  app.server->move_pointer_in(app.window, 1200 - half,
                              static_cast<std::int32_t>(kWindowCaption / 2));
  EXPECT_EQ(wait_for_picture(*app.server, app.window, hover, {}, kHandOverLimit), "")
      << app.printed();
  EXPECT_TRUE(losing.lost()) << "the device was never lost";
  const std::string printed = app.printed();
  EXPECT_EQ(handover_occurrences(printed, "tarn: a surface draws with llvmpipe"), 2u) << printed;
  EXPECT_EQ(printed.find("drawing on the CPU"), std::string::npos) << printed;
  app.server->click(1);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// Without a usable adapter (lavapipe is a CPU device, taken only when
// named) the window stays on the CPU with the one line of its first try,
// and still works: a digit switches screens as in process.
TEST(MorvexHandOver, WithoutAnAdapterTheWindowStaysOnTheCpuAndWorks) {
  const testing::ScopedEnv adapter{"TARN_GPU_ADAPTER", std::nullopt};
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  ASSERT_EQ(app.shows_the_driver(), "");
  const std::string first_try =
      "tarn: the window stays on the CPU renderer for now (try 1 of 3): no GPU adapter: ";
  const auto until = std::chrono::steady_clock::now() + kHandOverLimit;
  while (app.printed().find(first_try) == std::string::npos &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(50ms);
  const std::string printed = app.printed();
  EXPECT_EQ(handover_occurrences(printed, first_try), 1u) << printed;
  EXPECT_EQ(handover_occurrences(printed, "stays on the CPU renderer"), 1u) << printed;
  app.click("status-text");
  app.server->tap_key("2");
  (void)app.driver->key(
      tarn::KeyEvent{tarn::Key::text_key("2"), false, false, false, false, false});
  EXPECT_EQ(app.shows_the_driver(), "");
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0) << app.printed();
}

// TARN_CPU_FIRST=only keeps the window on the CPU with no start at all.
TEST(MorvexHandOver, CpuOnlyStartsNoGpu) {
  const testing::ScopedEnv adapter{"TARN_GPU_ADAPTER", "llvmpipe"};
  const testing::ScopedEnv only{"TARN_CPU_FIRST", "only"};
  MorvexUnderXTest app;
  app.start({"--snap=demo", "--scene", "history"});
  ASSERT_NE(app.driver, nullptr);
  app.driver->scene("history");
  ASSERT_EQ(app.shows_the_driver(), "");
  app.server->send_close(app.window);
  EXPECT_EQ(app.morvex->wait_exit(20s), 0);
  const std::string printed = app.printed();
  EXPECT_EQ(printed.find("tarn: GPU llvmpipe"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("CPU renderer"), std::string::npos) << printed;
}

}  // namespace
}  // namespace morvex::app_testing
