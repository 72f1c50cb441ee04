/*
 * Checks the decisions behind where and how a window opens: the monitor it goes to, the attributes
 * its spec turns into, its origin in logical pixels, and the window an activation brings back. The
 * functions take plain values and return their answer, so no window or display is opened here.
 * Most tests are tables whose case name is printed on a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tarn/window/monitors.h"
#include "tarn/window/window_host.h"
#include "tarn/window/window_spec.h"

namespace tarn {
namespace {

// Each monitor is 1000 wide, so two placed at x 0 and 1000 touch without a gap.
wsys::Monitor monitor(std::uint64_t id, std::int32_t x, bool primary) {
  wsys::Monitor m;
  m.id = id;
  m.x = x;
  m.width = 1000;
  m.height = 800;
  m.primary = primary;
  return m;
}

TEST(PlacementMonitor, NamedPointAndFallbackChoices) {
  // The primary is second in the list, so a fallback to it (2) can be told from taking the first
  // monitor (1).
  const std::vector<wsys::Monitor> two = {monitor(1, 0, false), monitor(2, 1000, true)};
  using Point = std::optional<std::pair<double, double>>;
  struct Case {
    const char* name;
    DisplayChoice choice;
    Point point;
    Point cursor;
    std::optional<std::uint64_t> picked;
  };
  // A monitor owns its left edge but not its right one: x 1000 belongs to monitor 2 and 999.5 to
  // monitor 1. The cursor counts when the placement has no point of its own, so with the cursor at
  // 1500 a point at 10 still picks monitor 1. A handle that matches no monitor is no error and
  // ends at the primary.
  const std::vector<Case> cases = {
      {"a named monitor wins over the point", {0, 1}, Point{{1500, 10}}, {}, 1},
      {"the right edge belongs to the next monitor", {6, {}}, Point{{1000, 10}}, {}, 2},
      {"a point left of the edge", {6, {}}, Point{{999.5, 10}}, {}, 1},
      {"at the pointer uses the placement's point", {7, {}}, Point{{10, 10}}, Point{{1500, 0}}, 1},
      {"at the pointer without a point takes the cursor", {7, {}}, {}, Point{{1500, 0}}, 2},
      {"a point on no monitor falls back to the primary", {6, {}}, Point{{-5, 0}}, {}, 2},
      {"kind 9 without a handle names none", {9, {}}, {}, {}, 2},
      {"an unknown handle falls back to the primary", {3, 77}, {}, {}, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pick_placement_monitor(two, c.choice, c.point, c.cursor), c.picked) << c.name;
  }
  EXPECT_EQ(pick_placement_monitor({}, DisplayChoice{7, {}}, std::nullopt, std::nullopt),
            std::nullopt);
  // With no primary marked, the first monitor in the list is the last resort.
  const std::vector<wsys::Monitor> no_primary = {monitor(5, 0, false), monitor(6, 1000, false)};
  EXPECT_EQ(pick_placement_monitor(no_primary, {}, std::nullopt, std::nullopt), 5u);
}

TEST(WindowAttributes, MinimumSizeDefaultsAndLimits) {
  // NaN fails every ordered comparison, so whether it survives a clamp depends on the order of the
  // arguments. The case below fixes the outcome: that axis takes the maximum, 800, and the other
  // keeps its 100.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  using Size = std::optional<LogicalPair>;
  struct Case {
    const char* name;
    Size min;
    std::optional<std::pair<float, float>> override_min;
    Size max;
    wsys::LogicalSize expected;
  };
  // The window's own minimum comes first, then the host's override, then 420 by 400. The maximum
  // limits each axis by itself: 420 by 400 under 300 by 500 becomes 300 by 400.
  const std::vector<Case> cases = {
      {"420 wide and 400 high by default", {}, {}, {}, {420, 400}},
      {"a maximum lowers the default", {}, {}, LogicalPair{300, 500}, {300, 400}},
      {"the host's override", {}, std::pair{640.0f, 480.0f}, {}, {640, 480}},
      {"the window's own minimum over the override",
       LogicalPair{700, 500},
       std::pair{640.0f, 480.0f},
       {},
       {700, 500}},
      {"a minimum above the maximum", LogicalPair{900, 900}, {}, LogicalPair{800, 600}, {800, 600}},
      {"a NaN minimum takes the maximum",
       LogicalPair{nan, 100},
       {},
       LogicalPair{800, 600},
       {800, 100}},
  };
  for (const Case& c : cases) {
    WindowSpec spec;
    spec.min_size = c.min;
    spec.max_size = c.max;
    const wsys::WindowAttributes a =
        build_window_attributes(spec, "Morvex", 1200, 800, c.override_min, true);
    EXPECT_EQ(a.min_inner_size, c.expected) << c.name;
  }
}

TEST(WindowAttributes, FrameLevelButtonsAndSize) {
  WindowSpec spec;
  spec.borderless = true;
  spec.always_on_top = true;
  spec.resizable = false;
  spec.position = wsys::PhysicalPosition{5, 6};
  wsys::WindowAttributes a = build_window_attributes(spec, "Clip", 300, 200, std::nullopt, false);
  EXPECT_FALSE(a.decorations);
  EXPECT_EQ(a.level, wsys::WindowLevel::AlwaysOnTop);
  // A borderless window of fixed size keeps the first two buttons and loses the third.
  EXPECT_EQ(a.buttons, (wsys::WindowButtons{true, true, false}));
  EXPECT_EQ(a.inner_size, (wsys::InnerSize{300, 200, false}));
  EXPECT_EQ(a.position, (wsys::PhysicalPosition{5, 6}));
  EXPECT_FALSE(a.visible);
  EXPECT_EQ(a.title, "Clip");
  // A physical size in the spec replaces the 300 by 200 passed in. The last field of InnerSize
  // tells the units apart: true for physical pixels.
  spec.physical_size = wsys::PhysicalSize{1000, 700};
  a = build_window_attributes(spec, "Clip", 300, 200, std::nullopt, true);
  EXPECT_EQ(a.inner_size, (wsys::InnerSize{1000, 700, true}));
}

TEST(WindowOrigin, ClientCornerOnThePrimaryInLogicalPixels) {
  const auto origin =
      window_origin_on_primary(wsys::PhysicalPosition{100, 50}, monitor(1, 0, true), 1.5);
  ASSERT_TRUE(origin);
  // The corner is divided by the scale: 100 / 1.5 and 50 / 1.5.
  EXPECT_NEAR(origin->first, 66.67f, 0.01f);
  EXPECT_NEAR(origin->second, 33.33f, 0.01f);
  EXPECT_EQ(window_origin_on_primary(std::nullopt, std::nullopt, 1.0), std::nullopt);
  // A missing primary is no obstacle, and a corner left of the origin stays negative: -20 / 2 and
  // 4 / 2.
  EXPECT_EQ(window_origin_on_primary(wsys::PhysicalPosition{-20, 4}, std::nullopt, 2.0),
            (std::pair{-10.0f, 2.0f}));
}

TEST(ReopenTarget, PicksTheWindowAnActivationShows) {
  const HostStatus restored{std::nullopt, true, true, false, false};
  const HostStatus minimised{std::nullopt, true, false, true, false};
  const auto hidden = [](std::uint64_t order) {
    return HostStatus{order, true, false, false, false};
  };
  const HostStatus keeper{std::nullopt, true, false, false, true};
  const HostStatus closed{std::nullopt, false, false, false, true};
  struct Case {
    const char* name;
    std::vector<HostStatus> statuses;
    std::optional<std::size_t> target;
  };
  // The rows follow the order of preference, and the answer is an index into the list. A restored
  // window rules out any reopening, and a minimised one beats a hidden one listed before it. Among
  // hidden windows the highest order wins, so 3, 7, 5 gives index 1. A closed window is passed
  // over even though it carries the same last flag as the keeper.
  const std::vector<Case> cases = {
      {"a restored window: none", {hidden(4), restored}, std::nullopt},
      {"the first minimised", {hidden(9), minimised, minimised}, 1},
      {"the most recently hidden", {hidden(3), hidden(7), hidden(5)}, 1},
      {"the later on a tie", {hidden(7), hidden(7)}, 1},
      {"a window keeping the application alive", {closed, keeper}, 1},
      {"nothing to reopen", {closed}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pick_reopen_target(c.statuses), c.target) << c.name;
}

}  // namespace
}  // namespace tarn
