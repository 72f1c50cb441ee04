/*
 * Checks which regions a painted node leaves for pointer, wheel and tooltip input. Each test
 * describes a node as drawn, with its clip, opacity and scale, passes it to record_input_regions()
 * and reads the lists in the runtime's paint state. The lists grow with each call, so tests that
 * record several nodes depend on the order, parents first. Rectangles are left, top, right and
 * bottom edges; the clip is in device pixels, twice the units of the drawn box here.
 */
#include "tarn/runtime/paint/hit.h"

#include <gtest/gtest.h>

#include "tarn/runtime/frame/paint_records.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// The handler does nothing: having one is what makes the node pressable.
void give_press(Runtime& rt, std::uint32_t index) {
  test::handlers_of(rt, index).on_press =
      SharedStateFn<void(HandlerCx&)>::make([](const StatesView&, HandlerCx&) {});
}

// A window at device scale 2: root > panel > button, each drawn over its
// rectangle and in view.
struct RegionWindow {
  RegionWindow() : rt(test::make_runtime(800, 600, 2)) {
    root = test::add_node(*rt, std::nullopt, "root");
    panel = test::add_node(*rt, root, "panel");
    button = test::add_node(*rt, panel, "button");
    give_press(*rt, button);
  }
  // Starts from a node in full view, so that a test changes just what it is about.
  [[nodiscard]] RegionNode at(std::uint32_t index, Vec4 drawn, Vec4 clip = kUnboundedClip) const {
    return RegionNode{.index = index, .drawn = drawn, .clip = clip, .in_view = true};
  }
  std::unique_ptr<Runtime> rt;
  std::uint32_t root = 0, panel = 0, button = 0;
};

TEST(InputRegions, APressableNodeGetsPointerAndWheelRegions) {
  RegionWindow w;
  w.rt->metrics.scale_factor = 2.0f;
  record_input_regions(paint_records(*w.rt), w.at(w.panel, Vec4{0, 0, 100, 100}));
  // The clip's edges 60 and 40 are halved to 30 and 20 at scale 2, which cuts the box from {10,
  // 10, 50, 30} to {10, 10, 30, 20}. The panel recorded before it has no handler and leaves no
  // region.
  record_input_regions(paint_records(*w.rt),
                       w.at(w.button, Vec4{10, 10, 50, 30}, Vec4{0, 0, 60, 40}));
  const std::uint64_t id = w.rt->tree.nodes[w.button].node_id;
  EXPECT_EQ(w.rt->paint.regions.pointer_regions,
            (std::vector<PointerRegion>{{id, Vec4{10, 10, 30, 20}}}));
  EXPECT_EQ(w.rt->paint.regions.wheel_regions, w.rt->paint.regions.pointer_regions);
  EXPECT_TRUE(w.rt->paint.regions.tooltip_regions.empty());
}

TEST(InputRegions, LiveTestAndEmptyRegions) {
  struct Case {
    std::string_view name;
    float opacity;
    bool in_view;
    bool clipped_away;
    std::size_t pointer;
    std::size_t wheel;
  };
  // Opacity must lie above 0.001 for a region: 0.001 itself gives none, 0.0011 gives both. A node
  // clipped away entirely still records a pointer region but no wheel region.
  const Case cases[] = {
      {"visible", 1.0f, true, false, 1, 1},           {"opacity 0.001", 0.001f, true, false, 0, 0},
      {"opacity 0.0011", 0.0011f, true, false, 1, 1}, {"out of view", 1.0f, false, false, 0, 0},
      {"clipped away", 1.0f, true, true, 1, 0},
  };
  for (const Case& c : cases) {
    RegionWindow w;
    RegionNode node = w.at(w.button, Vec4{10, 10, 50, 30},
                           c.clipped_away ? Vec4{200, 200, 300, 300} : kUnboundedClip);
    node.opacity = c.opacity;
    node.in_view = c.in_view;
    record_input_regions(paint_records(*w.rt), node);
    EXPECT_EQ(w.rt->paint.regions.pointer_regions.size(), c.pointer) << c.name;
    EXPECT_EQ(w.rt->paint.regions.wheel_regions.size(), c.wheel) << c.name;
  }
}

TEST(InputRegions, LeavingDisabledAndMaskedNodesRecordNothing) {
  const auto regions_of = [](const std::function<void(RegionWindow&)>& change) {
    RegionWindow w;
    change(w);
    record_input_regions(paint_records(*w.rt), w.at(w.button, Vec4{10, 10, 50, 30}));
    return w.rt->paint.regions.pointer_regions.size();
  };
  EXPECT_EQ(regions_of([](RegionWindow&) {}), 1u);
  // The panel is leaving, not the button: an ancestor on its way out is enough to silence the
  // nodes in it.
  EXPECT_EQ(regions_of([](RegionWindow& w) {
              w.rt->motion.presence[w.rt->tree.nodes[w.panel].node_id] = PresenceState::Exiting;
            }),
            0u);
  EXPECT_EQ(regions_of([](RegionWindow& w) {
              w.rt->tree.nodes[w.button].semantics = base::Rc<Semantics>::make();
              w.rt->tree.nodes[w.button].semantics->make_mut().disabled = 1;
            }),
            0u);
  // The mask is read by node index. The button is the third node, so a mask of two entries has
  // none for it and it counts as outside the modal scope.
  EXPECT_EQ(regions_of([](RegionWindow& w) {
              w.rt->modal.mask = std::vector<std::uint8_t>{1, 1};
            }),
            0u);
  EXPECT_EQ(regions_of([](RegionWindow& w) {
              w.rt->modal.mask = std::vector<std::uint8_t>{1, 1, 1};
            }),
            1u);
}

TEST(InputRegions, AScaledNodeTakesItsScaleOff) {
  struct Case {
    float scale;
    Vec4 expected;
  };
  // The pointer region undoes the scale about the origin (30, 20). At 0.5 the left edge is 30 +
  // (10 - 30) / 0.5 = -10 and the right edge 30 + (50 - 30) / 0.5 = 70. A scale as near to 1 as
  // 1.000001 leaves the box exactly as drawn.
  const Case cases[] = {
      {0.5f, Vec4{-10, 0, 70, 40}},
      {1.000001f, Vec4{10, 10, 50, 30}},
  };
  for (const Case& c : cases) {
    RegionWindow w;
    RegionNode node = w.at(w.button, Vec4{10, 10, 50, 30});
    node.scale = c.scale;
    node.origin_x = 30;
    node.origin_y = 20;
    record_input_regions(paint_records(*w.rt), node);
    ASSERT_EQ(w.rt->paint.regions.pointer_regions.size(), 1u);
    EXPECT_EQ(w.rt->paint.regions.pointer_regions[0].rect, c.expected) << c.scale;
    // The wheel region keeps the drawn box, whatever the scale.
    EXPECT_EQ(w.rt->paint.regions.wheel_regions[0].rect, (Vec4{10, 10, 50, 30})) << c.scale;
  }
}

TEST(InputRegions, PlainContainersAndScrollers) {
  RegionWindow w;
  record_input_regions(paint_records(*w.rt), w.at(w.panel, Vec4{0, 0, 100, 100}));
  EXPECT_TRUE(w.rt->paint.regions.pointer_regions.empty());
  EXPECT_TRUE(w.rt->paint.regions.wheel_regions.empty());

  w.rt->tree.nodes[w.panel].semantics = base::Rc<Semantics>::make();
  // Scrolling alone asks for the wheel, so the panel gains a wheel region and still no pointer
  // region.
  w.rt->tree.nodes[w.panel].semantics->make_mut().scroll = ScrollSetting::Scrolls;
  record_input_regions(paint_records(*w.rt), w.at(w.panel, Vec4{0, 0, 100, 100}));
  EXPECT_TRUE(w.rt->paint.regions.pointer_regions.empty());
  EXPECT_EQ(w.rt->paint.regions.wheel_regions.size(), 1u);

  // A second window, so that the scroll setting above has no part in the result: the role by
  // itself earns the text box a pointer region, without a handler.
  RegionWindow fields;
  fields.rt->tree.nodes[fields.panel].role = "textbox";
  record_input_regions(paint_records(*fields.rt), fields.at(fields.panel, Vec4{0, 0, 100, 100}));
  EXPECT_EQ(fields.rt->paint.regions.pointer_regions.size(), 1u);
}

TEST(InputRegions, TheRootIsNotClipped) {
  RegionWindow w;
  give_press(*w.rt, w.root);
  // The clip would cut the root down to 5 × 5 units, yet its region keeps the full 800 × 600.
  record_input_regions(paint_records(*w.rt),
                       w.at(w.root, Vec4{0, 0, 800, 600}, Vec4{0, 0, 10, 10}));
  ASSERT_EQ(w.rt->paint.regions.pointer_regions.size(), 1u);
  EXPECT_EQ(w.rt->paint.regions.pointer_regions[0].rect, (Vec4{0, 0, 800, 600}));
}

void give_tooltip(Runtime& rt, std::uint32_t index, std::uint8_t always = 0,
                  std::uint8_t when_truncated = 0) {
  // The node's extras are replaced as a whole, so anything set on them earlier is gone.
  Extras extras;
  extras.tooltip = "Tip";
  extras.tooltip_always = always;
  extras.tooltip_when_truncated = when_truncated;
  rt.tree.nodes[index].extras = base::Rc<Extras>::make(std::move(extras));
}

TEST(InputRegions, ElementTooltipRegions) {
  struct Case {
    std::string_view name;
    float opacity;
    Vec4 clip;
    std::uint8_t when_truncated;
    bool elided;
    std::optional<Vec4> region;
  };
  // Tooltip regions follow the clip as pointer regions do, {0, 0, 60, 40} again cutting to {10,
  // 10, 30, 20}, but a node clipped away leaves none at all.
  const Case cases[] = {
      {"visible", 1.0f, kUnboundedClip, 0, false, Vec4{10, 10, 50, 30}},
      {"clipped to its parent", 1.0f, Vec4{0, 0, 60, 40}, 0, false, Vec4{10, 10, 30, 20}},
      {"clipped away", 1.0f, Vec4{200, 200, 300, 300}, 0, false, std::nullopt},
      {"opacity 0.001", 0.001f, kUnboundedClip, 0, false, std::nullopt},
      {"only when truncated, shown whole", 1.0f, kUnboundedClip, 1, false, std::nullopt},
      {"only when truncated, shown elided", 1.0f, kUnboundedClip, 1, true, Vec4{10, 10, 50, 30}},
  };
  for (const Case& c : cases) {
    RegionWindow w;
    give_tooltip(*w.rt, w.panel, 0, c.when_truncated);
    // A recorded cut marks the text as shown elided, which a tooltip meant for truncated text
    // waits for.
    if (c.elided) w.rt->tree.nodes[w.panel].text_cut = ByteRange{2, 4};
    RegionNode node = w.at(w.panel, Vec4{10, 10, 50, 30}, c.clip);
    node.opacity = c.opacity;
    record_input_regions(paint_records(*w.rt), node);
    const std::vector<TooltipRegion>& tips = w.rt->paint.regions.tooltip_regions;
    // Asserted rather than expected, because tips[0] is read next and must exist.
    ASSERT_EQ(tips.size(), c.region ? 1u : 0u) << c.name;
    if (c.region) {
      EXPECT_EQ(tips[0], (TooltipRegion{*c.region, w.rt->tree.nodes[w.panel].node_id, 0,
                                        TooltipKind::Element, 0}))
          << c.name;
    }
  }
}

// The root's tooltip is not an always-shown one, so the panel's is the first and is pinned; the
// button's comes later and does not replace it. All three still get their region.
TEST(InputRegions, TheFirstTooltipShownAlwaysIsPinned) {
  RegionWindow w;
  give_tooltip(*w.rt, w.root);
  give_tooltip(*w.rt, w.panel, 1);
  give_tooltip(*w.rt, w.button, 1);
  for (const std::uint32_t node : {w.root, w.panel, w.button})
    record_input_regions(paint_records(*w.rt), w.at(node, Vec4{0, 0, 100, 100}));
  EXPECT_EQ(w.rt->paint.regions.pinned_tooltip, w.rt->tree.nodes[w.panel].node_id);
  ASSERT_EQ(w.rt->paint.regions.tooltip_regions.size(), 3u);
  // Root and panel are not pressable, so no pointer region stands before the button's tooltip, and
  // the count is taken without the button's own.
  EXPECT_EQ(w.rt->paint.regions.tooltip_regions[2].pointer_count, 0u)
      << "the button's own pointer region lies above its tooltip";
}

}  // namespace
}  // namespace tarn
