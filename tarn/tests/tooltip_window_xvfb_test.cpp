#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/child_window.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/event_loop.h"
#include "tarn/window/host/app_host.h"
#include "testing/font_folder.h"
#include "testing/xvfb.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr float kWidth = 600.0f;
constexpr float kHeight = 400.0f;
// The middle of the "copy" button, where the pointer rests.
constexpr Point kOnCopy{160.0f, 120.0f};

El scene() {
  return kit_root(El{}.key("content")
                      .background(Color{0.05f, 0.06f, 0.08f, 1.0f})
                      .child(El{}.key("copy")
                                 .absolute_at(100, 100)
                                 .width(Dimension::points(120))
                                 .height(Dimension::points(40))
                                 .background(Color{0.2f, 0.5f, 0.9f, 1.0f})
                                 .tooltip("Copy the clip")),
                  {});
}

testing::SceneSize scene_size() {
  return testing::SceneSize{kWidth, kHeight, 1.0f, testing::SceneTheme::Dark};
}

// The scene's window in this process, until the window closes.
// The scene after the pointer came to rest on "copy" and stayed there long
// enough for its tooltip to show whole, drawn by one runtime in process.
RgbaImage rested_on_copy() {
  StatesView none;
  testing::ScriptedHooks hooks(none);
  hooks.on_view = [] { return scene(); };
  testing::SceneRun run(hooks, scene_size());
  Runtime& rt = run.runtime();
  host_pointer_move(rt, kOnCopy, rt.motion.clock);
  for (int frame = 0; frame < 120; ++frame)
    (void)run.frame();
  (void)run.settle();
  return run.picture();
}

std::size_t differing_pixels(const RgbaImage& got, const RgbaImage& want) {
  if (got.width != want.width || got.height != want.height) return want.pixels.size();
  std::size_t differ = 0;
  for (std::size_t i = 0; i < want.pixels.size(); i += 4)
    for (std::size_t k = 0; k < 3; ++k)
      if (got.pixels[i + k] != want.pixels[i + k]) {
        ++differ;
        break;
      }
  return differ;
}

// Grabs until the window shows `want`, at most ten seconds (a bound for a
// failure, not a timing): how many pixels the last grab had wrong.
std::size_t pixels_until_shown(::testing::Xvfb& server, std::uint64_t window,
                               const RgbaImage& want) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  std::size_t differ = want.pixels.size();
  while (std::chrono::steady_clock::now() < until) {
    auto grabbed = server.grab(window);
    differ = grabbed ? differing_pixels(*grabbed, want) : want.pixels.size();
    if (differ == 0) break;
    std::this_thread::sleep_for(50ms);
  }
  return differ;
}

// XTest's pointer coming to rest on an element with a tooltip: the window
// shows no tooltip at first, then the tooltip as the same rest draws it in
// process.
TEST(TooltipWindowOnX, ThePointerAtRestShowsTheTooltipAsInProcess) {
  auto server = ::testing::Xvfb::start(
      {.width = 1200, .height = 900, .resources = std::nullopt, .arguments = {}});
  ASSERT_TRUE(server) << server.error();
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    testing::run_child_window((*server)->display(),
                              {"tarn tooltip window", kWidth, kHeight, [] { return scene(); }});
  auto window = (*server)->find_window("tarn tooltip window", 30s);
  ASSERT_TRUE(window) << window.error();
  const RgbaImage plain = testing::render_scene(scene(), scene_size());
  ASSERT_EQ(pixels_until_shown(**server, *window, plain), 0u) << "before the pointer came";
  const RgbaImage rested = rested_on_copy();
  ASSERT_GT(differing_pixels(rested, plain), 0u) << "the tooltip draws";
  (*server)->move_pointer_in(*window, static_cast<std::int32_t>(kOnCopy.x),
                             static_cast<std::int32_t>(kOnCopy.y));
  EXPECT_EQ(pixels_until_shown(**server, *window, rested), 0u);
  (*server)->send_close(*window);
  EXPECT_EQ(testing::wait_child_exit(child), 0);
}

}  // namespace
}  // namespace tarn
