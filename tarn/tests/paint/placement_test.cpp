#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/props.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/paint/pass_fixture.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::box;
using test::FnView;
using test::kAccent;
using test::kPanel;

std::uint32_t index_of(const Runtime& rt, std::string_view key) {
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].key == key) return i;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

// Where the chip's offset stands now, from the scene.
float offset_x(const Runtime& rt, std::uint64_t id) {
  const std::optional<std::array<float, 2>> v = rt.motion.scene.value(id, prop::kOffset);
  return v ? (*v)[0] : 0.0f;
}

// A 40 by 20 chip at `x`, 20 in a 320 by 200 window, at rest, then posed
// by the case and painted once: its drawn edges answer where placement
// put it.
struct PlacementCase {
  const char* name;
  float x;
  std::function<void(Runtime&, std::uint64_t)> pose;
  // The drawn left, top, right and bottom edges, in points.
  std::function<Vec4(const Runtime&, std::uint64_t)> expected;
};

TEST(Placement, SnapsAtRestGlidesWhileMovingAndScalesAboutThePivot) {
  const auto still = [](Runtime&, std::uint64_t) {};
  const auto slide_by_ten = [](Runtime& rt, std::uint64_t id) {
    rt.motion.scene.animate_vec2(id, prop::kOffset, ValueKind::Geometry, 10, 0, 1.0f, 0.0f);
  };
  const PlacementCase cases[] = {
      {"at rest on a fractional place, snapped", 20.3f, still,
       [](const Runtime&, std::uint64_t) {
         return Vec4{20, 20, 60, 40};
       }},
      {"moving, more than a pixel from rest, exact", 20.0f,
       [&](Runtime& rt, std::uint64_t id) {
         slide_by_ten(rt, id);
         test::advance(rt, 0.1);
       },
       [](const Runtime& rt, std::uint64_t id) {
         const float x = rt.motion.scene.frame_record(id)->x;
         return Vec4{x, 20, x + 40, 40};
       }},
      {"moved to rest, snapped on the far end", 20.3f,
       [&](Runtime& rt, std::uint64_t id) {
         slide_by_ten(rt, id);
         test::advance(rt, 5.0);
       },
       [](const Runtime&, std::uint64_t) {
         return Vec4{30, 20, 70, 40};
       }},
      {"pressed to twice its size, about its centre", 20.0f,
       [](Runtime& rt, std::uint64_t id) {
         rt.motion.scene.set_scalar(id, prop_of(MotionChannel::PressScale), ValueKind::Scale, 2.0f);
         test::advance(rt, 0.0);
       },
       [](const Runtime&, std::uint64_t) {
         return Vec4{0, 10, 80, 50};
       }},
  };
  for (const PlacementCase& c : cases) {
    FnView view([&] {
      return box("root", 320, 200)
          .child(box("chip", 40, 20).absolute_at(c.x, 20).background(kAccent));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
    const std::uint32_t chip = index_of(*rt, "chip");
    const std::uint64_t id = rt->tree.nodes[chip].node_id;
    c.pose(*rt, id);
    paint_frame(*rt);
    const Vec4& b = rt->paint.display_list.painted_bounds[chip];
    const Vec4 want = c.expected(*rt, id);
    EXPECT_FLOAT_EQ(b.x, want.x) << c.name;
    EXPECT_FLOAT_EQ(b.y, want.y) << c.name;
    EXPECT_FLOAT_EQ(b.x + b.z, want.z) << c.name;
    EXPECT_FLOAT_EQ(b.y + b.w, want.w) << c.name;
  }
}

// The moving case above must really sit between pixels, or it proves
// nothing about the glide.
TEST(Placement, TheGlideCaseStandsBetweenPixels) {
  FnView view([] { return box("root", 320, 200).child(box("chip", 40, 20).absolute_at(20, 20)); });
  auto rt = test::make_runtime(320, 200);
  test::commit(*rt, view);
  test::advance(*rt, 0.0);
  const std::uint64_t id = rt->tree.nodes[index_of(*rt, "chip")].node_id;
  rt->motion.scene.animate_vec2(id, prop::kOffset, ValueKind::Geometry, 10, 0, 1.0f, 0.0f);
  test::advance(*rt, 0.1);
  const float x = offset_x(*rt, id);
  EXPECT_GT(x, 1.0f);
  EXPECT_LT(x, 9.0f);
  EXPECT_NE(x, std::round(x));
}

// A drifting loop moves its element in a real frame by its fractions of
// the element's size; with reduced motion it holds at its middle.
TEST(LoopOffsets, ADriftMovesItsElementByItsShareOfItsSize) {
  struct Case {
    const char* name;
    bool reduced;
    Vec2 from, to;
    std::array<float, 2> offset;
  } cases[] = {
      {"a steady drift", false, {0.1f, 0.2f}, {0.1f, 0.2f}, {10, 10}},
      {"reduced motion holds the middle", true, {0.0f, 0.0f}, {0.2f, 0.4f}, {10, 10}},
  };
  for (const Case& c : cases) {
    int state = 0;
    testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
    hooks.on_view = [&] {
      return box("root", 320, 200)
          .child(
              box("drifter", 100, 50).background(kAccent).loop(LoopSpec{Drift{c.from, c.to}, 2.0}));
    };
    auto rt = test::make_runtime(320, 200);
    rt->motion.reduced_motion = c.reduced ? 1 : 0;
    rt->commit.dirty = 1;
    rt->frame_step(hooks, 0.016, 0.0, 0.0);
    rt->frame_step(hooks, 0.016, 0.0, 0.0);
    const std::uint64_t id = rt->tree.nodes[index_of(*rt, "drifter")].node_id;
    const std::optional<std::array<float, 2>> offset = rt->motion.scene.value(id, prop::kOffset);
    ASSERT_TRUE(offset) << c.name;
    EXPECT_FLOAT_EQ((*offset)[0], c.offset[0]) << c.name;
    EXPECT_FLOAT_EQ((*offset)[1], c.offset[1]) << c.name;
  }
}

// A pulsing plain box is handed to the frames drawn without a paint pass
// as one cycle record naming its box; a border, a tooltip or a press
// handler keeps it a box paint must draw.
TEST(CycleRecords, APulsingPlainBoxYieldsOneRecord) {
  const Keyframes pulse{.points = {{0.0f, 0.4f}, {0.5f, 1.0f}, {1.0f, 0.4f}}, .period = 1.0f};
  struct Case {
    const char* name;
    std::function<El(El)> dress;
    std::size_t records;
  } cases[] = {
      {"plain", [](El e) { return e; }, 1},
      {"bordered", [](El e) { return std::move(e).border(1, kAccent); }, 0},
      {"with a tooltip", [](El e) { return std::move(e).tooltip("Live"); }, 0},
      {"pressable", [](El e) { return std::move(e).on_press([](int&) {}); }, 0},
  };
  for (const Case& c : cases) {
    FnView view([&] {
      return box("root", 320, 200)
          .child(c.dress(box("dot", 20, 20).background(kAccent).loop(LoopSpec{pulse, 1.0})));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
    paint_frame(*rt);
    const std::vector<CycleRecord>& records = rt->paint.cycle.cycles;
    ASSERT_EQ(records.size(), c.records) << c.name;
    if (records.empty()) continue;
    const std::uint32_t dot = index_of(*rt, "dot");
    EXPECT_EQ(records[0].node, dot) << c.name;
    ASSERT_LT(records[0].instance, rt->paint.display_list.instances.size());
    EXPECT_EQ(rt->paint.display_list.instances[records[0].instance].rect, records[0].rect);
    EXPECT_EQ(records[0].keyframes.size(), 3u);
  }
}

// A 40 by 20 label with opacity 0.2 at rest and 1 when active, inside a
// card whose hover presence and the focus the case sets: the opacity its
// records are drawn with.
TEST(Placement, StateOpacityFollowsTheParentsHoverAndTheFocus) {
  struct Case {
    const char* name;
    float hover;
    // Appended to the label's path for the focused path; none: no focus.
    std::optional<std::string> focus_suffix;
    std::optional<float> group_rest;
    float opacity;
  } cases[] = {
      {"at rest", 0.0f, std::nullopt, std::nullopt, 0.2f},
      {"the card half hovered", 0.5f, std::nullopt, std::nullopt, 0.6f},
      {"the card hovered", 1.0f, std::nullopt, std::nullopt, 1.0f},
      {"focus on the label", 0.0f, "", std::nullopt, 1.0f},
      {"focus inside the label", 0.0f, "/inner", std::nullopt, 1.0f},
      {"focus on a sibling whose path continues the label's", 0.0f, "c", std::nullopt, 0.2f},
      {"the rest value moving", 0.0f, std::nullopt, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    FnView view([] {
      return box("root", 320, 200)
          .child(box("card", 100, 40)
                     .background(kPanel)
                     .child(box("label", 40, 20).background(kAccent).state_opacity(0.2f, 1.0f)));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    const std::uint32_t label = index_of(*rt, "label");
    const std::uint64_t card_id = rt->tree.nodes[index_of(*rt, "card")].node_id;
    const std::uint64_t label_id = rt->tree.nodes[label].node_id;
    rt->motion.scene.set_scalar(card_id, prop_of(MotionChannel::Hover), ValueKind::Presence,
                                c.hover);
    if (c.focus_suffix) {
      rt->focus_state.focus.focused_key = std::string(rt->tree.nodes[label].path) + *c.focus_suffix;
      rt->focus_state.focus.focus_visible = 1;
    }
    if (c.group_rest)
      rt->motion.scene.set_scalar(label_id, prop_of(MotionChannel::GroupRest), ValueKind::Fraction,
                                  *c.group_rest);
    test::advance(*rt, 0.0);
    paint_frame(*rt);
    EXPECT_FLOAT_EQ(rt->paint.display_list.records[label].opacity[0], c.opacity) << c.name;
  }
}

// A chip 40 by 20 at (20.3, 20), dressed and posed by the case: where it
// is drawn, in points, and whether its children are left unsnapped.
TEST(Placement, NoSnapAndTheTransformOrigin) {
  const auto pressed_twice = [](Runtime& rt, std::uint64_t id) {
    rt.motion.scene.set_scalar(id, prop_of(MotionChannel::PressScale), ValueKind::Scale, 2.0f);
  };
  const auto still = [](Runtime&, std::uint64_t) {};
  struct Case {
    const char* name;
    std::function<El(El)> dress;
    std::function<void(Runtime&, std::uint64_t)> pose;
    Vec4 edges;  // left, top, right, bottom
    std::uint8_t unsnapped;
  } cases[] = {
      {"snapped", [](El e) { return e; }, still, {20, 20, 60, 40}, 0},
      {"no snap keeps its place",
       [](El e) { return std::move(e).no_snap(); },
       still,
       {20.3f, 20, 60.3f, 40},
       1},
      {"pressed about its top left corner",
       [](El e) { return std::move(e).transform_origin(0, 0).no_snap(); },
       pressed_twice,
       {20.3f, 20, 100.3f, 60},
       1},
      {"pressed about its bottom right corner",
       [](El e) { return std::move(e).transform_origin(1, 1).no_snap(); },
       pressed_twice,
       {-19.7f, 0, 60.3f, 40},
       1},
  };
  for (const Case& c : cases) {
    FnView view([&] {
      return box("root", 320, 200)
          .child(c.dress(box("chip", 40, 20).absolute_at(20.3f, 20).background(kAccent)));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
    const std::uint32_t chip = index_of(*rt, "chip");
    c.pose(*rt, rt->tree.nodes[chip].node_id);
    test::advance(*rt, 0.0);
    paint_frame(*rt);
    const Vec4& b = rt->paint.display_list.painted_bounds[chip];
    // Layout places the chip on the 1/64 grid: 20.3 lands at 20.296875.
    constexpr float kGrid = 1.0f / 64.0f;
    EXPECT_NEAR(b.x, c.edges.x, kGrid) << c.name;
    EXPECT_NEAR(b.y, c.edges.y, kGrid) << c.name;
    EXPECT_NEAR(b.x + b.z, c.edges.z, kGrid) << c.name;
    EXPECT_NEAR(b.y + b.w, c.edges.w, kGrid) << c.name;
    EXPECT_EQ(rt->paint.display_list.records[chip].unsnapped, c.unsnapped) << c.name;
  }
}

// A chip drawn at one scale, then, a second of motion time later, at
// another: whether its scale settles, whether that keeps frames coming,
// and the raster mode its content gets. A quantised raster mode marks the
// frame for the raster to settle although the chip draws no content.
TEST(Placement, AScaleChangeSettlesForATenthOfASecond) {
  struct Case {
    const char* name;
    float first, second;
    double later;  // motion time after the change
    bool tracked;  // a state track scales the chip
    std::uint8_t settling;
    std::uint8_t raster_mode;
  } cases[] = {
      {"unchanged", 0.5f, 0.5f, 0.0, false, 0, 0},
      {"a change of 1e-6 does not count", 0.5f, 0.5f + 1e-6f, 0.0, false, 0, 0},
      {"a change of 0.01 settles at a fixed raster scale", 0.5f, 0.51f, 0.0, false, 1, 2},
      {"still settling 0.09 s later", 0.5f, 0.51f, 0.09, false, 1, 2},
      {"settled 0.1 s later", 0.5f, 0.51f, 0.1, false, 0, 0},
      {"a tracked scale quantises and leaves the frames to its track", 0.5f, 0.51f, 0.0, true, 0,
       1},
  };
  for (const Case& c : cases) {
    FnView view([&] {
      El chip = box("chip", 40, 20).absolute_at(20, 20).background(kAccent);
      if (c.tracked) chip = std::move(chip).state_track(TrackProperty::Scale, 1);
      return box("root", 320, 200).child(std::move(chip));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    const std::uint32_t chip = index_of(*rt, "chip");
    rt->tree.nodes[chip].scale = c.first;
    paint_frame(*rt);
    rt->motion.time += 1.0;
    rt->tree.nodes[chip].scale = c.second;
    paint_frame(*rt);
    rt->motion.time += c.later;
    paint_frame(*rt);
    EXPECT_EQ(rt->paint.scale_settling, c.settling) << c.name;
    EXPECT_EQ(rt->paint.display_list.records[chip].raster_mode, c.raster_mode) << c.name;
    EXPECT_EQ(rt->paint.content.raster_flag, c.raster_mode == 1) << c.name;
  }
}

// A chip with nothing but its box, beside another, posed by the case: the
// scale its record hands on and the raster mode its content gets. A node
// that enters or leaves changes its scale, at a fixed raster scale unless
// a state track scales it; a press scale, its own or another node's, is
// read of the chip as it is of any node.
TEST(Placement, TheRasterModeOfANodeFollowsWhatChangesItsScale) {
  const auto entering = [](Runtime& rt, std::uint32_t chip, std::uint32_t) {
    rt.motion.presence.set(rt.tree.nodes[chip].node_id, PresenceState::Entering);
  };
  const auto pressed = [](Runtime& rt, std::uint32_t pressed_node) {
    rt.motion.scene.set_scalar(rt.tree.nodes[pressed_node].node_id,
                               prop_of(MotionChannel::PressScale), ValueKind::Scale, 2.0f);
  };
  struct Case {
    const char* name;
    bool tracked;  // a state track scales the chip
    std::function<void(Runtime&, std::uint32_t, std::uint32_t)> pose;  // chip, other
    float scale;
    std::uint8_t raster_mode;
  } cases[] = {
      {"at rest", false, [](Runtime&, std::uint32_t, std::uint32_t) {}, 1.0f, 0},
      {"entering", false, entering, 1.0f, 2},
      {"entering, scaled by a state track", true, entering, 1.0f, 1},
      {"another node pressed", false,
       [&](Runtime& rt, std::uint32_t, std::uint32_t other) { pressed(rt, other); }, 1.0f, 0},
      {"pressed itself", false,
       [&](Runtime& rt, std::uint32_t chip, std::uint32_t) { pressed(rt, chip); }, 2.0f, 0},
  };
  for (const Case& c : cases) {
    FnView view([&] {
      El chip = box("chip", 40, 20).absolute_at(20, 20).background(kAccent);
      if (c.tracked) chip = std::move(chip).state_track(TrackProperty::Scale, 1);
      return box("root", 320, 200)
          .child(std::move(chip))
          .child(box("other", 40, 20).absolute_at(100, 20).background(kPanel));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
    const std::uint32_t chip = index_of(*rt, "chip");
    c.pose(*rt, chip, index_of(*rt, "other"));
    paint_frame(*rt);
    const PaintRecord& record = rt->paint.display_list.records[chip];
    EXPECT_EQ(record.scale, c.scale) << c.name;
    EXPECT_EQ(record.blur, 0.0f) << c.name;
    EXPECT_EQ(record.raster_mode, c.raster_mode) << c.name;
    EXPECT_EQ(rt->paint.scale_settling, 0) << c.name;
  }
}

// Under a card that groups its children, a child drawn partly transparent
// marks the card; one drawn whole or all but invisible does not.
TEST(OpacityGroups, APartlyTransparentChildMarksItsGroupingParent) {
  struct Case {
    const char* name;
    float opacity;
    bool grouping;
    std::uint8_t marked;
  } cases[] = {
      {"half transparent", 0.5f, true, 1},
      {"whole", 1.0f, true, 0},
      {"all but invisible", 0.0005f, true, 0},
      {"a parent that does not group", 0.5f, false, 0},
  };
  for (const Case& c : cases) {
    FnView view([&] {
      El card = box("card", 100, 40).background(kPanel);
      if (c.grouping) card = std::move(card).opacity_group();
      return box("root", 320, 200)
          .child(std::move(card).child(box("dot", 20, 20).background(kAccent).opacity(c.opacity)));
    });
    auto rt = test::make_runtime(320, 200);
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    const std::vector<std::uint8_t> groups = opacity_groups(paint_records(*rt));
    const std::uint32_t card = index_of(*rt, "card");
    const std::uint8_t marked = card < groups.size() ? groups[card] : 0;
    EXPECT_EQ(marked, c.marked) << c.name;
  }
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The shadows a card 200 x 40 at `y` draws in a window 320 x 200.
long shadows_drawn(float y, const Shadow& shadow) {
  Runtime rt(320, 200, 1.0f, 0, test::inter_text_context());
  FnView view([y, shadow] {
    return box("root", 320, 200)
        .clip()
        .child(box("card", 200, 40).background(kPanel).shadow(shadow).absolute_at(0, y));
  });
  test::commit(rt, view);
  test::advance(rt, 0.0);
  test::advance(rt, 1.0);
  paint_frame(rt);
  return std::ranges::count_if(rt.paint.display_list.instances, [](const Instance& i) {
    const std::optional<InstanceKind> kind = kind_of(i);
    return kind == InstanceKind::Shadow || kind == InstanceKind::InsetShadow;
  });
}

// A box out of view still draws a shadow its offset, spread or blur casts
// into view; one whose blur ends short of it, or an inset one, is left out.
TEST(Placement, AShadowCastIntoViewIsDrawnFromABoxOutsideIt) {
  const Color ink{0, 0, 0, 0.5f};
  const struct {
    const char* what;
    float y;
    Shadow shadow;
    long drawn;
  } cases[] = {
      {"in view", 100, {.offset_y = 4, .blur = 8, .color = ink}, 1},
      {"cast up from below", 220, {.offset_y = -60, .blur = 8, .color = ink}, 1},
      {"spread from above", -50, {.blur = 2, .spread = 20, .color = ink}, 1},
      {"a blur's tail from above", -50, {.blur = 16, .color = ink}, 1},
      {"a blur that ends short", -80, {.blur = 16, .color = ink}, 0},
      {"inset, from below", 220, {.offset_y = -60, .blur = 8, .color = ink, .inset = true}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shadows_drawn(c.y, c.shadow), c.drawn) << c.what;
  }
}

}  // namespace
}  // namespace tarn
