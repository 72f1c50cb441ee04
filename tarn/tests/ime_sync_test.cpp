/*
 * Drives an app host over a headless window loop and checks that the window's input method
 * switches on and off with the text input target in the view. The view closure reads a local flag,
 * each forced frame takes up its value, and the headless window records what the host asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/wsys/headless.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"

namespace tarn {
namespace {

// The window's input method is on, at the target's box in pixels, while
// the frame shows a text input target, and off once none is shown.
TEST(ImeSync, TheInputMethodFollowsTheFramesTextInputTarget) {
  struct App {
  } app;
  wsys::HeadlessLoop loop;
  loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.5, true, 0}});
  loop.set_scale(1.5);
  auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
  made->held_runtime = test::make_runtime(200, 100, 1.5f);
  bool typing = true;
  made->on_view = [&typing] {
    El root = El{}.width(Dimension::points(200)).height(Dimension::points(100));
    if (!typing) return root;
    return std::move(root).child(El{}
                                     .width(Dimension::points(100))
                                     .height(Dimension::points(30))
                                     .absolute_at(10, 20)
                                     .text_input_target(0));
  };
  // Taken before `made` is moved into the host, since frame() still reaches the runtime through
  // it.
  testing::ScriptedHooks* hooks = made.get();
  WindowSpec spec;
  spec.size = {200.0f, 100.0f};
  std::unique_ptr<AppHost> host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
  host->resume(loop);
  ASSERT_TRUE(host->window_id());
  const wsys::WindowId id = *host->window_id();
  const auto frame = [&] {
    // Marked dirty so that the redraw takes up a changed `typing`, a plain local that the runtime
    // does not watch.
    hooks->held_runtime->commit.dirty = 1;
    host->window_event(loop, id, wsys::window_event::RedrawRequested{});
  };
  frame();
  const wsys::HeadlessWindow& window = *loop.window(id);
  EXPECT_TRUE(window.ime_allowed);
  ASSERT_TRUE(window.ime_area);
  // At scale 1.5 the target's point (10, 20) becomes pixel (15, 30), and its 100 × 30 box becomes
  // 150 × 45.
  EXPECT_EQ(window.ime_area->first, (wsys::PhysicalPosition{15, 30}));
  EXPECT_EQ(window.ime_area->second, (wsys::PhysicalSize{150, 45}));

  typing = false;
  frame();
  EXPECT_FALSE(window.ime_allowed);
}

}  // namespace
}  // namespace tarn
