/*
 * Checks a window's size request from the arithmetic up to the window. Tables first cover the
 * separate steps: limiting the size, choosing the position, converting to physical pixels, and
 * placing by anchor. The last test runs the whole path in a headless host: a pointer press runs an
 * element's handler, the handler leaves a frame request in its context, and the host applies it to
 * the window and clears it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "tarn/el/el.h"
#include "tarn/runtime/window_link/window_requests.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/headless_host.h"
#include "tarn/window/host/size_placement.h"

namespace tarn {
namespace {

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The size a request may ask for: the window's minimum, else the current
// override, else 420 × 400, never above the maximum.
TEST(SizeRequestGeometry, RequestedSizesStayWithinTheWindowsLimits) {
  struct Case {
    const char* name;
    std::optional<LogicalPair> min, fallback, max;
    LogicalPair asked, got;
  };
  // Each axis is limited by itself. With the override 500 × 0, a request for 100 × 100 gives 500 ×
  // 100: the width is raised, and the 0 is used as it is instead of falling back to 400. A maximum
  // width of 300 beats the default minimum of 420.
  const Case cases[] = {
      {"no limits: the default minimum", {}, {}, {}, {100, 100}, {420, 400}},
      {"the window's minimum",
       LogicalPair{640, 480},
       LogicalPair{500, 500},
       {},
       {100, 900},
       {640, 900}},
      {"the override without one", {}, LogicalPair{500, 0}, {}, {100, 100}, {500, 100}},
      {"a maximum lowers the minimum", {}, {}, LogicalPair{300, 1000}, {2000, 2000}, {300, 1000}},
      {"NaN takes the bound", {}, {}, {}, {kNaNf, 700}, {420, 700}},
  };
  for (const Case& c : cases) {
    const LogicalPair got =
        clamp_requested_size(c.asked, size_request_limits(c.min, c.fallback, c.max));
    EXPECT_EQ(got, c.got) << c.name;
  }
}

// Where the window goes after a request, on a 1920 × 1080 monitor at the
// origin: centred by half the free width and a quarter of the free height;
// otherwise kept on the monitor, or as far off it as it already was.
TEST(SizeRequestGeometry, ThePlaceKeepsTheWindowOnItsMonitorOrCentresIt) {
  const wsys::Monitor monitor{"m", 1, 0, 0, 1920, 1080, 1.0, true, 0};
  struct Case {
    const char* name;
    wsys::PhysicalPosition at;
    wsys::PhysicalSize current;
    double width, height;
    bool center;
    // Empty means that the window need not move.
    std::optional<wsys::PhysicalPosition> placed;
  };
  // Centred: (1920 - 1000) / 2 = 460 and (1080 - 600) / 4 = 120. Past the bottom: 1080 - 500 =
  // 580. Beyond the right edge: the window ended at 1500 + 600 = 2100, so the new left is 2100 -
  // 800 = 1300.
  const Case cases[] = {
      {"centred", {10, 10}, {800, 500}, 1000, 600, true, wsys::PhysicalPosition{460, 120}},
      {"already in place", {100, 100}, {800, 500}, 1000, 600, false, std::nullopt},
      {"growing past the bottom",
       {100, 700},
       {800, 300},
       800,
       500,
       false,
       wsys::PhysicalPosition{100, 580}},
      {"partly beyond the right edge keeps its right edge",
       {1500, 100},
       {600, 400},
       800,
       400,
       false,
       wsys::PhysicalPosition{1300, 100}},
      {"left of the monitor stays as far left",
       {-50, 100},
       {600, 400},
       2100,
       400,
       false,
       std::nullopt},
      {"wider than the monitor starts at its edge",
       {100, 100},
       {600, 400},
       2000,
       400,
       false,
       wsys::PhysicalPosition{0, 100}},
  };
  for (const Case& c : cases) {
    const auto placed =
        size_request_position({monitor, c.at, c.current, c.width, c.height, c.center});
    EXPECT_EQ(placed, c.placed) << c.name;
  }
}

TEST(SizeRequestGeometry, PhysicalSizesStayInTheWindowSystemsRange) {
  // Rounds to the nearest pixel: 1000.4 gives 1000 and 600.6 gives 601.
  EXPECT_EQ(physical_size_of({1000.4f, 600.6f}, 1.0), (wsys::PhysicalSize{1000, 601}));
  EXPECT_EQ(physical_size_of({500, 300}, 2.0), (wsys::PhysicalSize{1000, 600}));
  // Too large a size stops at the largest 32-bit signed integer, and a size of 0 becomes 1.
  EXPECT_EQ(physical_size_of({1e30f, 0}, 1.0), (wsys::PhysicalSize{2147483647, 1}));
}

// A placement on a monitor of scale 2 at (1920, 0), 1280 × 720 logical
// pixels, of a window now 400 × 300: the size and offset its anchor and
// options say, in the monitor's pixels.
TEST(PlacementGeometry, EachAnchorSizesAndPlacesTheWindowOnItsMonitor) {
  const wsys::Monitor monitor{"m", 2, 1920, 0, 2560, 1440, 2.0, false, 0};
  using enum PlacementAnchor;
  using enum PlacementAlign;
  struct Case {
    const char* name;
    WindowPlacement placement;
    LogicalPair current;
    PlacedWindow placed;
  };
  // For Edges, `a` is the distance from the top or bottom and `b` the one from the side: a = 10, b
  // = 20 at scale 2 gives x = 1920 + 40 and y = 20. For SizedAt, `a` is horizontal and `b`
  // vertical: 100 and 50 give x = 2120 and y = 100. At the bottom centre, x = 1920 + (2560 - 800)
  // / 2 = 2800 and y = 1440 - 600 - 20 = 820.
  const Case cases[] = {
      {"edges from the top start",
       {.display = {}, .point = {}, .anchor = Edges, .a = 10, .b = 20},
       {400, 300},
       {{800, 600}, {1960, 20}}},
      {"edges centred at the bottom",
       {.display = {}, .point = {}, .anchor = Edges, .horizontal = Centre, .bottom = true, .a = 10},
       {400, 300},
       {{800, 600}, {2800, 820}}},
      {"edges at the end",
       {.display = {}, .point = {}, .anchor = Edges, .horizontal = End, .b = 20},
       {400, 300},
       {{800, 600}, {3640, 0}}},
      {"an explicit size at an offset",
       {.display = {},
        .point = {},
        .anchor = SizedAt,
        .a = 100,
        .b = 50,
        .width = 640,
        .height = 360},
       {400, 300},
       {{1280, 720}, {2120, 100}}},
      {"filling the monitor",
       {.display = {}, .point = {}, .anchor = Fill},
       {400, 300},
       {{2560, 1440}, {1920, 0}}},
      {"centred at the top",
       {.display = {}, .point = {}, .anchor = TopCentre},
       {400, 300},
       {{800, 600}, {2800, 0}}},
      {"a window of no size is 1 × 1",
       {.display = {}, .point = {}, .anchor = Edges},
       {0, 0},
       {{2, 2}, {1920, 0}}},
      {"a NaN offset counts as 0",
       {.display = {},
        .point = {},
        .anchor = SizedAt,
        .a = kNaNf,
        .b = 5,
        .width = 10,
        .height = 10},
       {400, 300},
       {{20, 20}, {1920, 10}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(placement_geometry(c.placement, monitor, c.current), c.placed) << c.name;
}

struct Sized {
  // Shows that the handler ran exactly once, so a press that missed is not mistaken for a wrong
  // size.
  int presses = 0;
};

// A handler of an element asks for a size: the headless window takes it,
// within its minimum, centred on its monitor when asked.
TEST(SizeRequestHost, AnElementHandlersSizeReachesTheWindow) {
  struct Case {
    const char* name;
    float width, height;
    bool center;
    wsys::PhysicalSize size;
    wsys::PhysicalPosition at;
  };
  // The expected place of the first row is the same as in the centring table above. In the second,
  // 100 × 100 is raised to the default minimum of 420 × 400 and the window stays at the origin.
  const Case cases[] = {
      {"centred", 1000, 600, true, {1000, 600}, {460, 120}},
      {"below the minimum", 100, 100, false, {420, 400}, {0, 0}},
  };
  for (const Case& c : cases) {
    Sized state;
    // Made anew for each row, so no size or request carries over from the row before.
    Runtime runtime(400, 300, 1, 0, test::inter_text_context());
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
    hooks.on_view = [&] {
      return El{}.child(El{}.key("resize")
                            .width(Dimension::points(100))
                            .height(Dimension::points(40))
                            .absolute_at(10, 10)
                            .on_press([c](Sized& s, HandlerCx& cx) {
                              ++s.presses;
                              cx.window_frame =
                                  window_frame_for_size(c.width, c.height, true, c.center);
                            }));
    };
    HeadlessHost host(runtime, hooks);
    host.sync_window_state();
    // The element covers x from 10 to 110 and y from 10 to 50, so (60, 30) is its middle.
    host.pointer_press(60, 30);
    host.pointer_release(60, 30);
    host.sync_window_state();
    (void)host.host().about_to_wait(host.loop());
    // Asserted before the window is looked at, since without the press there was no request to
    // apply.
    ASSERT_EQ(state.presses, 1) << c.name;
    const wsys::HeadlessWindow& window = *host.loop().window(*host.host().window_id());
    EXPECT_EQ(window.size, c.size) << c.name;
    EXPECT_EQ(window.position, c.at) << c.name;
    // Both the runtime's request and the host's own must be gone; one left behind would still be
    // waiting to be applied.
    EXPECT_FALSE(runtime.window.window_frame) << "the host took the request";
    EXPECT_FALSE(host.host().size_request());
  }
}

}  // namespace
}  // namespace tarn
