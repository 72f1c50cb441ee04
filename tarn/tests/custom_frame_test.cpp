#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/wsys/headless.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/app_host.h"

namespace tarn {
namespace {

namespace we = wsys::window_event;

// A 300 × 100 point window that draws its own 32-point caption over an
// empty view: the caption buttons take the right 138 points of the strip.
struct FramedWindow {
  FramedWindow() {
    loop.set_monitors({{"M", 0, 0, 0, 3840, 2160, 1.0, true, 0}});
    auto made = std::make_unique<testing::ScriptedHooks>(StatesView::of(app));
    made->held_runtime = test::make_runtime(300, 100, 1);
    hooks = made.get();
    WindowSpec spec;
    spec.title = "framed";
    spec.size = {300.0f, 100.0f};
    spec.custom_frame = CustomFrame{32.0f};
    host = open_window(std::move(spec), std::move(made), loop.proxy(), 0);
    host->resume(loop);
  }
  [[nodiscard]] Runtime& runtime() const { return *hooks->held_runtime; }
  [[nodiscard]] const wsys::HeadlessWindow& window() const {
    return loop.windows().begin()->second;
  }
  void send(wsys::WindowEvent event) {
    if (host->window_id()) host->window_event(loop, *host->window_id(), std::move(event));
  }
  // A primary click at the point, then the frame that runs its handlers.
  void click(double x, double y) {
    send(we::CursorMoved{x, y});
    send(we::MouseInput{wsys::MouseButton::Left, 0, true});
    send(we::MouseInput{wsys::MouseButton::Left, 0, false});
    send(we::RedrawRequested{});
  }
  [[nodiscard]] std::vector<std::string> caption_keys() const {
    std::vector<std::string> keys;
    const std::vector<RetainedNode>& nodes = runtime().tree.nodes;
    for (const RetainedNode& node : nodes) {
      if (node.parent && nodes[*node.parent].key == "tarn-caption") keys.push_back(*node.key);
    }
    return keys;
  }

  struct App {
  } app;
  wsys::HeadlessLoop loop;
  testing::ScriptedHooks* hooks = nullptr;
  std::unique_ptr<AppHost> host;
};

TEST(CustomFrame, TheWindowHasNoSystemFrameAndDrawsItsCaptionButtons) {
  FramedWindow w;
  ASSERT_TRUE(w.host->window_id());
  EXPECT_FALSE(w.window().attributes.decorations);
  EXPECT_EQ(w.window().resize_border, 8.0);
  EXPECT_EQ(w.caption_keys(),
            (std::vector<std::string>{"tarn-caption-minimize", "tarn-caption-maximize",
                                      "tarn-caption-close"}));
  EXPECT_FLOAT_EQ(w.runtime().window.caption_insets.trailing, 138.0f);
  EXPECT_FLOAT_EQ(w.runtime().window.caption_insets.height, 32.0f);
}

// A click on the caption strip where nothing takes the pointer moves
// nothing, and a second one in reach maximises. A press dragged past the
// threshold hands the move to the window manager, and its release, when
// it still comes to the window, calls the move off.
TEST(CustomFrame, ACaptionDragMovesTheWindowAndADoublePressMaximises) {
  FramedWindow w;
  w.click(40, 10);
  EXPECT_EQ(w.window().drag_moves, 0u);
  EXPECT_FALSE(w.window().maximized);
  w.click(41, 11);
  EXPECT_EQ(w.window().drag_moves, 0u);
  EXPECT_TRUE(w.window().maximized);
  // Below the strip the press is the view's.
  w.click(40, 60);
  EXPECT_EQ(w.window().drag_moves, 0u);
}

TEST(CustomFrame, ACaptionPressDraggedPastTheThresholdMovesTheWindow) {
  FramedWindow w;
  w.send(we::CursorMoved{40, 10});
  w.send(we::MouseInput{wsys::MouseButton::Left, 0, true});
  w.send(we::CursorMoved{42, 12});
  EXPECT_EQ(w.window().drag_moves, 0u) << "within the threshold";
  w.send(we::CursorMoved{60, 14});
  EXPECT_EQ(w.window().drag_moves, 1u);
  w.send(we::MouseInput{wsys::MouseButton::Left, 0, false});
  EXPECT_EQ(w.window().cancelled_moves, 1u);
  EXPECT_FALSE(w.window().maximized);
}

struct ButtonCase {
  const char* name;
  double x;
  bool minimized;
  bool maximized;
  bool closed;
};

// Each caption button does what its press asks, through the runtime's own
// routing and the host.
TEST(CustomFrame, CaptionButtonsMinimiseMaximiseAndClose) {
  const std::vector<ButtonCase> cases = {
      {"minimise", 300 - 138 + 23, true, false, false},
      {"maximise", 300 - 92 + 23, false, true, false},
      {"close", 300 - 23, false, false, true},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    FramedWindow w;
    w.click(c.x, 16);
    EXPECT_EQ(w.window().drag_moves, 0u);
    EXPECT_EQ(w.window().minimized, c.minimized);
    EXPECT_EQ(w.window().maximized, c.maximized);
    EXPECT_EQ(w.host->is_closed(), c.closed);
  }
}

}  // namespace
}  // namespace tarn
