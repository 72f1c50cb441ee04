#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "tarn-core/image.h"
#include "tarn-core/image_atlas.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/tests/paint/paint_fakes.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/paint/clip.h"
#include "tarn/runtime/paint/content/content_color.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/frame_inputs.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/paint_build.h"
#include "tarn/runtime/paint/pixel_snap.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/window_link/contrast_palette.h"
#include "tarn/tests/paint/instance_dump.h"
#include "tarn/tests/paint/pass_fixture.h"
#include "tarn/tests/runtime_fixture.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

using test::box;
using test::FnView;
using test::kAccent;
using test::kInk;
using test::kPanel;

std::uint64_t id_of(const Runtime& rt, std::string_view key) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.key == key) return n.node_id;
  ADD_FAILURE() << "no node " << key;
  return 0;
}

// Commits the view and lets the scene record its frames, as a frame does
// before it paints.
void commit_for_paint(Runtime& rt, AppView& view) {
  test::commit(rt, view);
  test::advance(rt, 0.0);
}

// Steps the scene once more so no frame counts as just moved.
void settle(Runtime& rt) {
  test::advance(rt, 1.0);
}

std::string painted(Runtime& rt) {
  paint_frame(rt);
  return dumps::dump(rt.paint.display_list.instances);
}

El card_tree() {
  return box("root", 320, 200)
      .background(kPanel)
      .child(box("card", 200, 80).background(kAccent).border(2, kInk).radius(8))
      .child(box("row", 120, 30).background(kInk));
}

El faded_tree() {
  return box("root", 320, 200)
      .child(box("panel", 200, 100)
                 .background(kPanel)
                 .soft_clip({0, 8, 0, 8}, {0, 16, 0, 16})
                 .child(box("chip", 80, 100).background(kInk)));
}

El rounded_tree() {
  return box("root", 320, 200)
      .child(box("panel", 200, 100)
                 .background(kPanel)
                 .radius(12)
                 .clip()
                 .child(box("corner", 40, 40).background(kAccent))
                 .child(box("middle", 40, 100)
                            .background(kInk)
                            .soft_clip({0, 20, 0, 20}, {0, 0, 0, 0})
                            .child(box("inside", 40, 100).background(kAccent))))
      .child(box("list", 100, 60)
                 .clip()
                 .child(box("card", 100, 100)
                            .background(kAccent)
                            .radius(8)
                            .clip()
                            .child(box("line", 100, 10).background(kInk))));
}

// A frosted panel with a drop shadow over the root; a card with sides of
// four widths and an inset shadow, focused with focus shown.
El decorated_tree() {
  return box("root", 320, 200)
      .background(kPanel)
      .child(box("glass", 140, 60)
                 .background({1, 1, 1, 0.5f})
                 .radius(10)
                 .backdrop_blur(20)
                 .shadow({.offset_y = 4, .blur = 12, .color = {0, 0, 0, 0.3f}}))
      .child(box("card", 100, 40)
                 .background(kAccent)
                 .border_sides(1, 2, 3, 4, kInk)
                 .shadow({.blur = 6, .spread = 2, .color = {0, 0, 0, 0.4f}, .inset = true})
                 .focusable(true));
}

void focus_shown(Runtime& rt, std::string_view key) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.key == key) rt.focus_state.focus.focused_key = n.path;
  rt.focus_state.focus.focus_visible = 1;
}

El turned_tree() {
  return box("root", 320, 200)
      .child(box("card", 100, 60).background(kAccent).child(box("chip", 40, 20).background(kInk)));
}

// Fixture trees paint into their committed display lists.
TEST(PaintPass, FixtureTreesPaintTheirCommittedLists) {
  struct Case {
    const char* name;
    float scale;
    std::function<El()> view;
    std::function<void(Runtime&)> pose;
  } cases[] = {
      {"pass_boxes", 1.0f, card_tree, [](Runtime&) {}},
      {"pass_boxes_scale_1_5", 1.5f, card_tree, [](Runtime&) {}},
      // A half-transparent card with a child paints into one group layer,
      // composited at its opacity; the child alone folds its opacity in.
      {"pass_opacity_group", 1.0f,
       [] {
         return box("root", 320, 200)
             .child(box("card", 200, 80)
                        .background(kAccent)
                        .child(box("chip", 40, 20).background(kInk)));
       },
       [](Runtime& rt) {
         rt.motion.scene.set_scalar(id_of(rt, "card"), prop::kOpacity, ValueKind::Fraction, 0.5f);
         rt.motion.scene.set_scalar(id_of(rt, "chip"), prop::kOpacity, ValueKind::Fraction, 0.5f);
       }},
      // A panel whose clip lies 8 points in from its top and bottom, fading
      // over 16: it and its chip are cut there, with soft edges.
      {"pass_faded_clip", 1.0f, faded_tree, [](Runtime&) {}},
      {"pass_faded_clip_scale_2", 2.0f, faded_tree, [](Runtime&) {}},
      // A rounded panel that clips its content: the chip in its corner
      // carries the corners, the chip between the corner bands a plain
      // rectangle; the same panel inside a narrower clip needs a clip scope.
      {"pass_rounded_clip", 1.0f, rounded_tree, [](Runtime&) {}},
      // A turned card paints its subtree into a layer turned about its
      // centre.
      {"pass_turned_layer", 1.0f, turned_tree,
       [](Runtime& rt) {
         rt.motion.scene.set_scalar(id_of(rt, "card"), prop::kRotation, ValueKind::Turn, 0.5f);
       }},
      // A round hole through an avatar's layer for its status dot.
      {"pass_cut_out", 2.0f,
       [] {
         return box("root", 320, 200)
             .child(box("avatar", 40, 40)
                        .background(kAccent)
                        .radius(20)
                        .cutout_circle(34, 34, 7, 8)
                        .child(box("face", 20, 20).background(kInk)));
       },
       [](Runtime&) {}},
      // The panel's shadow is hollow where its blurred backdrop shows; the
      // focused card draws the default ring around its box.
      {"pass_decorations", 1.0f, decorated_tree, [](Runtime& rt) { focus_shown(rt, "card"); }},
      {"pass_decorations_scale_2", 2.0f, decorated_tree,
       [](Runtime& rt) { focus_shown(rt, "card"); }},
      // A node drawn on top paints after its later siblings, inside its
      // rounded parent's clip opened again around it.
      {"pass_raised_in_clip", 1.0f,
       [] {
         return box("root", 320, 200)
             .child(box("panel", 200, 100)
                        .background(kPanel)
                        .radius(12)
                        .clip()
                        .child(box("menu", 80, 80).background(kAccent).on_top()))
             .child(box("row", 120, 30).background(kInk));
       },
       [](Runtime&) {}},
  };
  for (const Case& c : cases) {
    auto rt = test::make_runtime(320, 200, c.scale);
    FnView view(c.view);
    commit_for_paint(*rt, view);
    c.pose(*rt);
    settle(*rt);
    dumps::expect_dump(c.name, painted(*rt));
  }
}

// The two generations trade places: after two passes without change the
// last frame's list holds the records of the frame before, and a smaller
// frame keeps the room of the larger one.
TEST(PaintPass, TwoGenerationsTradePlaces) {
  auto rt = test::make_runtime(320, 200);
  bool row = true;
  FnView view([&] {
    El root = box("root", 320, 200).background(kPanel);
    if (row) root = std::move(root).child(box("row", 120, 30).background(kInk));
    return root;
  });
  commit_for_paint(*rt, view);
  settle(*rt);
  paint_frame(*rt);
  const std::vector<Instance> first = rt->paint.display_list.instances;
  ASSERT_EQ(first.size(), 2u);
  paint_frame(*rt);
  EXPECT_EQ(rt->paint.last_display_list.instances, first);
  EXPECT_EQ(rt->paint.display_list.instances, first);

  row = false;
  commit_for_paint(*rt, view);
  settle(*rt);
  const std::size_t room = rt->paint.display_list.instances.capacity();
  paint_frame(*rt);
  EXPECT_EQ(rt->paint.display_list.instances.size(), 1u);
  EXPECT_GE(rt->paint.display_list.instances.capacity(), room);
  EXPECT_TRUE(rt->paint.display_list.spring_ids.empty()) << "no owner tags while the flag is off";
}

// What the pass leaves for input: painted bounds in logical units.
TEST(PaintPass, LeavesPaintedBoundsInLogicalUnits) {
  auto rt = test::make_runtime(320, 200, 2.0f);
  FnView view(card_tree);
  commit_for_paint(*rt, view);
  settle(*rt);
  paint_frame(*rt);
  const auto index = *node_index_of(rt->tree, id_of(*rt, "row"));
  ASSERT_LT(index, rt->paint.painted.size());
  EXPECT_EQ(rt->paint.painted[index].rect.width, 120.0f);
  EXPECT_EQ(rt->paint.painted[index].rect.height, 30.0f);
  EXPECT_EQ(rt->paint.display_list.in_view[index], 1);
}

std::size_t count_kind(const std::vector<Instance>& list, InstanceKind kind) {
  return static_cast<std::size_t>(std::ranges::count_if(
      list, [&](const Instance& r) { return r.params.y == static_cast<float>(kind); }));
}

// A frame holds at most four backdrop blurs; the fifth element and later
// ones draw without.
TEST(PaintPass, AFrameHoldsFourBackdropBlurs) {
  FnView view([] {
    El root = box("root", 320, 200);
    for (int i = 0; i < 6; ++i)
      root = std::move(root).child(box("pane" + std::to_string(i), 40, 40).backdrop_blur(8));
    return root;
  });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  paint_frame(*rt);
  EXPECT_EQ(count_kind(rt->paint.display_list.instances, InstanceKind::BackdropBlur), 4u);
}

// What an element declares beyond its box reaches the node's records: a
// dashed border in place of the box's border, one segment per pair of
// stops, an effect slot that takes the node's id when it names none.
TEST(PaintPass, ElementDecorationsReachTheirRecords) {
  const std::vector<ColorStop> stops = {{0, kInk}, {0.5f, kAccent}, {1, kPanel}};
  struct Case {
    const char* name;
    El card;
    InstanceKind kind;
    std::size_t count;
  };
  Case cases[] = {
      {"dashed", box("card", 100, 40).border(2, kInk).dashed_border({4, 2, 0}),
       InstanceKind::DashedBorder, 1},
      {"stops", box("card", 100, 40).stop_gradient({}, stops), InstanceKind::GradientStop, 2},
      {"radial", box("card", 100, 40).stop_gradient({.linear = false, .radius_x = 20}, stops),
       InstanceKind::GradientStop, 2},
      {"effect", box("card", 100, 40).effect({.value = 1}), InstanceKind::Effect, 1},
  };
  for (Case& c : cases) {
    FnView view([&] { return box("root", 320, 200).child(El{c.card}); });
    auto rt = test::make_runtime(320, 200);
    commit_for_paint(*rt, view);
    settle(*rt);
    paint_frame(*rt);
    const std::vector<Instance>& list = rt->paint.display_list.instances;
    EXPECT_EQ(count_kind(list, c.kind), c.count) << c.name;
    if (c.kind == InstanceKind::DashedBorder) {
      EXPECT_TRUE(std::ranges::none_of(list, [](const Instance& r) {
        return r.params.y == static_cast<float>(InstanceKind::Box) && r.params.x > 0;
      })) << "the box draws no solid border under the dashes";
    }
    if (c.kind == InstanceKind::Effect) {
      const auto slot = std::ranges::find_if(list, [](const Instance& r) {
        return r.params.y == static_cast<float>(InstanceKind::Effect);
      });
      ASSERT_NE(slot, list.end());
      const auto id = static_cast<std::uint32_t>(id_of(*rt, "card"));
      EXPECT_EQ(slot->border.x, static_cast<float>(id & 0xFFFFu));
      EXPECT_EQ(slot->border.y, static_cast<float>(id >> 16));
    }
  }
}

// A drawn spinner needs a frame at every display interval; out of view or
// with reduced motion it asks for none.
TEST(PaintPass, ADrawnLoopKeepsTheFrameLoopGoing) {
  struct Case {
    const char* name;
    float x;
    bool reduced;
    bool live;
  } cases[] = {
      {"drawn", 10, false, true},
      {"out of view", 500, false, false},
      {"reduced motion", 10, true, false},
  };
  for (const Case& c : cases) {
    FnView view([&] {
      return box("root", 320, 200)
          .child(box("spinner", 20, 20)
                     .absolute_at(c.x, 10)
                     .background(kAccent)
                     .loop(LoopSpec{Spin{}, 1.0}));
    });
    auto rt = test::make_runtime(320, 200);
    rt->motion.reduced_motion = c.reduced ? 1 : 0;
    commit_for_paint(*rt, view);
    settle(*rt);
    rt->paint.live_loop_state = 1;
    EXPECT_EQ(paint_frame(*rt), c.live) << c.name;
  }
}

// The first four shadows follow their colour and geometry tracks; a
// focus ring shows only while focus is shown.
TEST(PaintPass, ShadowTracksAndTheRingFollowTheFrame) {
  FnView view([] {
    return box("root", 320, 200)
        .child(box("card", 100, 40)
                   .background(kAccent)
                   .shadow({.offset_y = 2, .blur = 4, .color = {0, 0, 0, 0.5f}})
                   .focusable(true));
  });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  const std::uint64_t card = id_of(*rt, "card");
  paint_frame(*rt);
  const std::vector<Instance> still = rt->paint.display_list.instances;
  ASSERT_EQ(count_kind(still, InstanceKind::Shadow), 1u);

  rt->motion.scene.set_color(card, prop_of(MotionChannel::ShadowColor), ValueKind::Color,
                             {1, 0, 0, 1});
  paint_frame(*rt);
  const auto shadow = std::ranges::find_if(rt->paint.display_list.instances, [](const Instance& r) {
    return r.params.y == static_cast<float>(InstanceKind::Shadow);
  });
  ASSERT_NE(shadow, rt->paint.display_list.instances.end());
  // The live colour replaces the entry's.
  EXPECT_NEAR(shadow->fill.x, 1, 1e-5);
  EXPECT_NEAR(shadow->fill.y, 0, 1e-5);
  EXPECT_EQ(shadow->fill.w, 1);

  focus_shown(*rt, "card");
  paint_frame(*rt);
  EXPECT_EQ(rt->paint.display_list.instances.size(), still.size() + 1) << "the default ring";
  rt->focus_state.focus.focus_visible = 0;
  paint_frame(*rt);
  EXPECT_EQ(rt->paint.display_list.instances.size(), still.size()) << "no ring for pointer focus";
}

// A contrast theme in effect draws the default ring in the theme's
// highlight colour, and a frame kept from before the theme is not reused.
TEST(PaintPass, AContrastThemeDrawsTheDefaultRingInItsHighlight) {
  FnView view([] {
    return box("root", 320, 200).child(box("card", 100, 40).background(kAccent).focusable(true));
  });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  paint_frame(*rt);
  const std::vector<Instance> still = rt->paint.display_list.instances;
  focus_shown(*rt, "card");
  paint_frame(*rt);
  const std::vector<Instance> themed_before = rt->paint.display_list.instances;
  ASSERT_EQ(themed_before.size(), still.size() + 1) << "the default ring";
  const std::size_t ring = std::ranges::mismatch(still, themed_before,
                                                 [](const auto& a, const auto& b) {
                                                   return a.border == b.border && a.rect == b.rect;
                                                 })
                               .in2 -
                           themed_before.begin();
  rt->window.contrast_palette = contrast_theme_named("dusk");
  paint_frame(*rt);
  const Color highlight = *parse_hex_color("#a1bfde");
  const Vec4 ring_color = rt->paint.display_list.instances.at(ring).border;
  EXPECT_NE(ring_color, themed_before[ring].border);
  EXPECT_NEAR(ring_color.x, highlight.r, 1e-4);
  EXPECT_NEAR(ring_color.y, highlight.g, 1e-4);
  EXPECT_NEAR(ring_color.z, highlight.b, 1e-4);
}

TEST(PaintPass, AnEmptyTreeYieldsEmptyLists) {
  auto rt = test::make_runtime(320, 200);
  EXPECT_FALSE(paint_frame(*rt));
  EXPECT_TRUE(rt->paint.display_list.instances.empty());
  EXPECT_TRUE(rt->paint.pass.layer_stack.empty());
}

// Plain boxes, which keep may copy: a root, a card with a chip, a row.
El plain_tree(Color chip) {
  return box("root", 320, 200)
      .background(kPanel)
      .child(box("card", 200, 80).background(kAccent).child(box("chip", 40, 20).background(chip)))
      .child(box("row", 120, 30).background(kInk));
}

// `list` with `count` rows more, 280 by 40 in the accent, keyed "row0" on.
El with_accent_rows(El list, std::size_t count) {
  for (std::size_t r = 0; r < count; ++r)
    list = std::move(list).child(box("row" + std::to_string(r), 280, 40).background(kAccent));
  return list;
}

struct KeptPass {
  std::vector<Instance> instances;
  std::uint64_t kept = 0;
  // The pass took the last pass's keep decision as it was.
  bool taken = false;
};

KeptPass pass_again(Runtime& rt) {
  paint_frame(rt);
  return {rt.paint.display_list.instances, rt.paint.pass.keep.kept_nodes,
          rt.paint.pass.keep.decision_taken};
}

// Paint keep: a steady pass copies every subtree; a changed leaf paints
// its own subtree and its ancestors again while siblings are copied; a
// recycled atlas page or keep switched off copies nothing; and every
// copied pass equals a pass painted afresh.
TEST(PaintKeep, CopiesWhatDidNotChange) {
  FnView view([] { return plain_tree(kInk); });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  const KeptPass first = pass_again(*rt);
  EXPECT_EQ(first.kept, 0u);
  ASSERT_EQ(first.instances.size(), 4u);

  const KeptPass steady = pass_again(*rt);
  EXPECT_EQ(steady.kept, rt->tree.nodes.size()) << "the root subtree is copied whole";
  EXPECT_EQ(steady.instances, first.instances);

  rt->motion.scene.set_color(id_of(*rt, "chip"), prop_of(MotionChannel::FillColor),
                             ValueKind::Color, kAccent);
  settle(*rt);
  const KeptPass leaf = pass_again(*rt);
  EXPECT_EQ(leaf.kept, 1u) << "only the row, a sibling of the changed chip's ancestors";
  EXPECT_NE(leaf.instances, first.instances);

  // A colour written after the scene's last step is drawn all the same.
  rt->motion.scene.set_color(id_of(*rt, "chip"), prop_of(MotionChannel::FillColor),
                             ValueKind::Color, kPanel);
  const KeptPass unstepped = pass_again(*rt);
  EXPECT_EQ(unstepped.kept, 1u);
  EXPECT_NE(unstepped.instances, leaf.instances);
  rt->motion.scene.set_color(id_of(*rt, "chip"), prop_of(MotionChannel::FillColor),
                             ValueKind::Color, kAccent);
  EXPECT_EQ(pass_again(*rt).instances, leaf.instances);

  ++rt->texts.text->atlas.generation;
  EXPECT_EQ(pass_again(*rt).kept, 0u) << "a recycled atlas page stops the copy";
  EXPECT_EQ(pass_again(*rt).kept, rt->tree.nodes.size());

  rt->paint.keep_on = false;
  const KeptPass off = pass_again(*rt);
  EXPECT_EQ(off.kept, 0u);
  EXPECT_EQ(off.instances, leaf.instances) << "keep off paints what keep on copies";
  rt->paint.keep_on = true;
  EXPECT_EQ(pass_again(*rt).kept, 0u) << "the frame after keep off records again";
  EXPECT_EQ(pass_again(*rt).instances, leaf.instances);
  EXPECT_EQ(rt->paint.pass.keep.kept_nodes, rt->tree.nodes.size());
}

// Verify mode paints every frame that copied kept subtrees again with keep
// off and stops the program where the two differ; the fresh paint leaves
// keep as the kept pass left it. Steady and changed frames pass; a keep
// that no longer sees the frame key change copies the records of the old
// colour encoding, and verify mode finds them.
TEST(PaintKeepVerifyDeathTest, PassesWhatKeepCopiesAndFindsAMissedChange) {
  FnView view([] { return plain_tree(kInk); });
  auto rt = test::make_runtime(320, 200);
  rt->paint.keep_verify = true;
  commit_for_paint(*rt, view);
  settle(*rt);
  const KeptPass first = pass_again(*rt);
  const KeptPass whole = pass_again(*rt);
  ASSERT_EQ(whole.kept, rt->tree.nodes.size()) << "a steady frame copies every node";
  EXPECT_EQ(whole.instances, first.instances);
  const KeptPass steady = pass_again(*rt);
  EXPECT_TRUE(steady.taken) << "the next pass takes the kept pass's decision as it was";
  EXPECT_EQ(steady.kept, rt->tree.nodes.size());
  rt->motion.scene.set_color(id_of(*rt, "chip"), prop_of(MotionChannel::FillColor),
                             ValueKind::Color, kAccent);
  settle(*rt);
  const KeptPass changed = pass_again(*rt);
  EXPECT_EQ(changed.kept, 1u) << "a changed leaf paints its ancestors, its sibling is copied";
  EXPECT_NE(changed.instances, first.instances);

  rt->paint.srgb_colors = SrgbColors::On;
  rt->paint.pass.keep.ignore_frame_key = true;
  EXPECT_DEATH(paint_frame(*rt), "tarn: paint keep verify: records differ at ");
  rt->paint.pass.keep.ignore_frame_key = false;
  EXPECT_EQ(pass_again(*rt).kept, 0u) << "a new colour encoding copies nothing";
}

// Pictures decode on their own threads. One that becomes ready after a
// frame's pass and before keep's check of it draws in neither pass, as the
// frame read it not ready, and draws in the next frame.
TEST(PaintKeep, APictureReadyBetweenAFramesPassesWaitsForTheNextFrame) {
  const LiveImage picture;
  FnView view([&picture] { return plain_tree(kInk).child(box("picture", 40, 20).image(picture)); });
  ImageAtlas atlas;
  auto rt = test::make_runtime(320, 200);
  rt->paint.images = &atlas;
  commit_for_paint(*rt, view);
  settle(*rt);
  pass_again(*rt);
  const KeptPass kept = pass_again(*rt);
  ASSERT_GT(kept.kept, 0u) << "the boxes beside the picture are copied";
  picture.set_pixels(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  check_kept_frame(paint_records(*rt));  // stops the program where the passes differ
  EXPECT_EQ(rt->paint.display_list.instances, kept.instances);
  EXPECT_EQ(pass_again(*rt).instances.size(), kept.instances.size() + 1)
      << "the next frame draws the picture";
}

// What a pass leaves in its per-node tables and of what it drew, for
// comparing a pass that kept rows with one painted afresh.
struct PassRows {
  std::vector<std::uint64_t> records;
  std::vector<float> bounds;
  std::vector<float> scales;
  std::vector<std::uint8_t> in_view;
  std::vector<std::uint64_t> entries;
  std::vector<std::uint32_t> drawn;
  std::vector<float> painted;
  std::vector<PointerRegion> pointer_regions;
  std::vector<TooltipRegion> tooltip_regions;

  friend bool operator==(const PassRows&, const PassRows&) = default;
};

PassRows pass_rows(const Runtime& rt) {
  const DisplayList& list = rt.paint.display_list;
  PassRows out;
  for (const PaintRecord& r : list.records) {
    out.records.push_back(paint_record_hash(r));
    for (float v : {r.clip.visible.clip.x, r.clip.visible.clip.y, r.clip.visible.clip.z,
                    r.clip.visible.clip.w})
      out.records.push_back(std::bit_cast<std::uint32_t>(v));
  }
  for (const Vec4& b : list.painted_bounds)
    out.bounds.insert(out.bounds.end(), {b.x, b.y, b.z, b.w});
  out.scales = list.paint_scales;
  out.in_view = list.in_view;
  for (const KeepEntry& e : list.keep) {
    out.entries.insert(out.entries.end(),
                       {e.node_id, e.row_hash, e.scene_hash, e.paint_hash, e.generation,
                        static_cast<std::uint64_t>(e.parent_offset), e.subtree_end, e.keepable,
                        e.fit, e.placed_by_edges});
    for (const KeepRange& r :
         {e.instances, e.pointer_regions, e.drawn, e.glyph_pages, e.draw_items})
      out.entries.insert(out.entries.end(), {r.start, r.end});
  }
  out.drawn = list.drawn;
  for (const PaintedRecord& p : rt.paint.painted)
    out.painted.insert(out.painted.end(),
                       {p.opacity, p.rect.x, p.rect.y, p.rect.width, p.rect.height});
  out.painted.insert(out.painted.end(), rt.paint.scales.begin(), rt.paint.scales.end());
  out.pointer_regions = rt.paint.regions.pointer_regions;
  out.tooltip_regions = rt.paint.regions.tooltip_regions;
  return out;
}

// The rows of `pass_rows` as two runtimes compare them. Node revisions
// count over every runtime of the process, and a text's row hash reads
// where its layout lies: each entry's generation (the fifth word of its
// rows) is taken as what it must be, its node's revision, and a text's
// row hash (the second) as its layout's part of it.
PassRows rows_across_runtimes(const Runtime& rt) {
  PassRows rows = pass_rows(rt);
  const std::size_t n = rt.tree.nodes.size();
  const std::size_t words = n == 0 ? 0 : rows.entries.size() / n;
  for (std::size_t i = 0; i < n; ++i) {
    const RetainedNode& node = rt.tree.nodes[i];
    rows.entries[i * words + 4] -= node.revision;
    if (node.text) rows.entries[i * words + 1] = 0;
  }
  return rows;
}

// A pass whose nodes all sit where they sat keeps the rows of its kept
// subtrees in place and writes only the visited nodes' own: a changed root
// over kept children, and a changed leaf under a card whose record stays,
// leave every table, drawn list and painted record as a pass that copies
// nothing does. More rows keep half the tree when the leaf changes.
TEST(PaintKeep, RowsKeptInPlaceEqualRowsPaintedAfresh) {
  for (const char* changed : {"root", "chip"}) {
    FnView view([] {
      El tree = plain_tree(kInk);
      for (const char* row : {"second", "third", "fourth", "fifth"})
        tree = std::move(tree).child(box(row, 120, 30).background(kAccent));
      return tree;
    });
    auto rt = test::make_runtime(320, 200);
    commit_for_paint(*rt, view);
    settle(*rt);
    pass_again(*rt);
    pass_again(*rt);
    rt->motion.scene.set_color(id_of(*rt, changed), prop_of(MotionChannel::FillColor),
                               ValueKind::Color, kAccent);
    settle(*rt);
    const KeptPass kept = pass_again(*rt);
    EXPECT_TRUE(rt->paint.pass.keep_frame.rows_in_place) << changed;
    EXPECT_GT(kept.kept, 0u) << changed;
    const PassRows in_place = pass_rows(*rt);
    rt->paint.pass.keep.forget = true;
    const KeptPass afresh = pass_again(*rt);
    EXPECT_EQ(afresh.kept, 0u) << changed;
    EXPECT_EQ(afresh.instances, kept.instances) << changed;
    EXPECT_TRUE(pass_rows(*rt) == in_place) << changed;
  }
}

// While rows stay in place, a kept stretch whose part of last pass's
// drawing records ends them takes that pass's list over rather than
// copying it, while the records this pass drew before it are no more than
// the part: a last row that draws nothing and changes the colour of a text
// it does not hold leaves the rows above it one stretch ending the
// records, after records drawn bit for bit as that pass drew them; the
// root's new fill is one record before the rows, which is put back over
// last pass's. A row near the end that changes its fill leaves after it
// fewer records than it and those before it, which are copied. Either way
// the pass draws, and leaves in its tables, what a pass that copies
// nothing does.
TEST(PaintKeep, AKeptStretchEndingLastPassRecordsTakesThemOver) {
  struct Case {
    const char* name;
    const char* changed;
    PropId channel;
    bool taken;
  };
  const Case cases[] = {
      {"the last row, which draws nothing, changes", "row9", kContentColorChannel, true},
      {"the root changes its fill", "root", prop_of(MotionChannel::FillColor), true},
      {"a row near the end changes its fill", "row7", prop_of(MotionChannel::FillColor), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FnView view([] {
      El list = with_accent_rows(box("list", 300, 400), 9).child(box("row9", 280, 40));
      return box("root", 320, 200).background(kPanel).child(std::move(list));
    });
    auto rt = test::make_runtime(320, 200);
    commit_for_paint(*rt, view);
    settle(*rt);
    pass_again(*rt);
    pass_again(*rt);
    rt->motion.scene.set_color(id_of(*rt, c.changed), c.channel, ValueKind::Color, kInk);
    settle(*rt);
    const Instance* last_storage = rt->paint.display_list.instances.data();
    const KeptPass kept = pass_again(*rt);
    ASSERT_TRUE(rt->paint.pass.keep_frame.rows_in_place);
    EXPECT_GT(kept.kept, 0u);
    EXPECT_EQ(rt->paint.display_list.instances.data() == last_storage, c.taken);
    const PassRows in_place = pass_rows(*rt);
    rt->paint.pass.keep.forget = true;
    const KeptPass afresh = pass_again(*rt);
    EXPECT_EQ(afresh.kept, 0u);
    EXPECT_EQ(afresh.instances, kept.instances);
    EXPECT_TRUE(pass_rows(*rt) == in_place);
  }
}

// The per-node records and keep entries are sized for overwrite, so what
// their storage held before never shows: a tree that grows, shrinks and
// grows again, painted afresh and kept, leaves each pass the tables of a
// runtime whose storage held nothing, though its own held stale rows.
TEST(PaintKeep, EveryPassWritesEveryRowItsTablesHold) {
  PaintRecord stale_record = root_paint_record(77.0f);
  stale_record.owner = 0xdead;
  stale_record.hidden = 1;
  stale_record.scale = 3.0f;
  KeepEntry stale_entry;
  stale_entry.node_id = 0xdead;
  stale_entry.row_hash = 5;
  stale_entry.fit = 1;
  stale_entry.subtree_end = 9;
  std::size_t rows = 0;
  struct Painted {
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<FnView> view;
  };
  const auto make = [&](bool stale) {
    Painted p;
    p.rt = test::make_runtime(320, 400);
    p.view = std::make_unique<FnView>([&rows] {
      El tree = plain_tree(kInk);
      for (std::size_t r = 0; r < rows; ++r)
        tree = std::move(tree).child(box("row" + std::to_string(r), 120, 20).background(kAccent));
      return tree;
    });
    for (DisplayList* list : {&p.rt->paint.display_list, &p.rt->paint.last_display_list}) {
      list->records.assign(64, stale ? stale_record : PaintRecord{});
      list->keep.assign(64, stale ? stale_entry : KeepEntry{});
      list->records.clear();
      list->keep.clear();
    }
    return p;
  };
  Painted stale = make(true);
  Painted clean = make(false);
  for (const std::size_t count : {4u, 4u, 1u, 6u, 6u}) {
    SCOPED_TRACE(count);
    rows = count;
    for (Painted* p : {&stale, &clean}) {
      commit_for_paint(*p->rt, *p->view);
      settle(*p->rt);
      paint_frame(*p->rt);
    }
    EXPECT_EQ(stale.rt->paint.display_list.instances, clean.rt->paint.display_list.instances);
    EXPECT_TRUE(rows_across_runtimes(*stale.rt) == rows_across_runtimes(*clean.rt));
  }
  EXPECT_GT(stale.rt->paint.pass.keep.kept_nodes, 0u) << "the last pass copies kept rows";
}

// Kept rows under a parent whose record stands are copied without a visit,
// the rows on either side of a visited one each as one run: a row whose
// label grows, or whose colour changes, is visited with its ancestors
// while the other rows are not, and every table, drawn list, input region
// and painted record is the one a pass that copies nothing leaves, rows
// with pointer and tooltip regions too. A list that starts to clip its
// rows hands them another record: they are visited. So is a row its scene
// record scales, from the answer its last visit left in its entry, and a
// row that starts to enter after the exit cache found every node present.
TEST(PaintKeep, RowsCopiedWithoutAVisitEqualRowsPaintedAfresh) {
  struct Case {
    const char* name;
    std::function<void(Runtime&, std::vector<std::string>&, float&)> change;
    bool rows_unvisited;
    bool pressable_rows = false;
    const char* scaled_row = nullptr;
    // Whether the exit cache lists the presence map before the pass, and
    // the row set entering after it did.
    bool listed = false;
    const char* entering_row = nullptr;
  };
  const auto grow_label = [](Runtime&, std::vector<std::string>& t, float&) { t[2] += "7"; };
  const Case cases[] = {
      {"a label grows", [](Runtime&, std::vector<std::string>& t, float&) { t[2] += "7"; }, true},
      {"a row's colour changes",
       [](Runtime& rt, std::vector<std::string>&, float&) {
         rt.motion.scene.set_color(id_of(rt, "row2"), prop_of(MotionChannel::FillColor),
                                   ValueKind::Color, kInk);
       },
       true},
      {"the list clips its rows",
       [](Runtime&, std::vector<std::string>& t, float& radius) {
         radius = 8.0f;
         t[2] += "7";
       },
       false},
      {"a pressable row's label grows",
       [](Runtime&, std::vector<std::string>& t, float&) { t[2] += "7"; }, true, true},
      {"a label grows beside a scaled row",
       [](Runtime&, std::vector<std::string>& t, float&) { t[2] += "7"; }, true, false, "row4"},
      {"a label grows, every node listed present", grow_label, true, false, nullptr, true},
      {"a label grows above a row set entering since the listing", grow_label, true, false, nullptr,
       true, "row4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts{"first", "second", "third", "fourth", "fifth", "sixth"};
    float radius = 0.0f;
    FnView view([&] {
      El list = box("list", 300, 360);
      if (radius > 0.0f) list = std::move(list).clip(radius);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        El row = box("row" + std::to_string(i), 280, 40).background(kAccent);
        if (c.pressable_rows) row = std::move(row).on_press([](int&) {}).tooltip(texts[i]);
        list = std::move(list).child(
            std::move(row).child(el::text(texts[i]).key("label" + std::to_string(i))));
      }
      return box("root", 320, 400).background(kPanel).child(std::move(list));
    });
    auto rt = std::make_unique<Runtime>(320, 400, 2.0f, 0, test::inter_text_context());
    commit_for_paint(*rt, view);
    if (c.scaled_row != nullptr) {
      rt->motion.scene.set_scalar(id_of(*rt, c.scaled_row), prop::kScale, ValueKind::Scale, 0.5f);
    }
    settle(*rt);
    pass_again(*rt);
    pass_again(*rt);
    c.change(*rt, texts, radius);
    commit_for_paint(*rt, view);
    settle(*rt);
    if (c.listed) fill_exit_cache(rt->tree, rt->motion, rt->paint);
    if (c.entering_row != nullptr)
      rt->motion.presence.set(id_of(*rt, c.entering_row), PresenceState::Entering);
    const KeptPass kept = pass_again(*rt);
    ASSERT_TRUE(rt->paint.pass.keep_frame.rows_in_place);
    const std::size_t visited = rt->paint.pass.keep_frame.visited_nodes.size();
    const auto was_visited = [&](const char* key) {
      const std::uint32_t i = *node_index_of(rt->tree, id_of(*rt, key));
      return std::ranges::any_of(rt->paint.pass.keep_frame.visited_nodes,
                                 [i](const auto& v) { return v.first == i; });
    };
    if (const char* apart = c.scaled_row != nullptr ? c.scaled_row : c.entering_row) {
      EXPECT_TRUE(was_visited(apart));
      EXPECT_FALSE(was_visited("row3"));
    } else if (c.rows_unvisited) {
      EXPECT_LE(visited, 5u) << "the root, the list and the changed row with its label";
      if (c.pressable_rows) {
        EXPECT_EQ(rt->paint.regions.pointer_regions.size(), texts.size());
      }
    } else {
      EXPECT_GE(visited, 2 + texts.size());
    }
    const PassRows in_place = pass_rows(*rt);
    rt->paint.pass.keep.forget = true;
    const KeptPass afresh = pass_again(*rt);
    EXPECT_EQ(afresh.kept, 0u);
    EXPECT_EQ(afresh.instances, kept.instances);
    EXPECT_TRUE(pass_rows(*rt) == in_place);
  }
}

// A list whose rows come out of memos, as a view that memoises its rows
// hands them: a row built again comes out of a new memo, every other out
// of its unchanged one, which the commit carries over whole.
struct MemoRows {
  std::vector<std::string> texts{"first", "second", "third", "fourth", "fifth", "sixth"};
  std::vector<float> heights = std::vector<float>(6, 40.0f);
  // Rows that hold a second child after their label, and of those the
  // rows where it is a text rather than a box.
  std::vector<bool> noted = std::vector<bool>(6, false);
  std::vector<bool> notes = std::vector<bool>(6, false);
  // Appended to a row's key: a row given another takes another id.
  std::vector<std::string> key_suffixes = std::vector<std::string>(6);
  std::vector<Color> fills = std::vector<Color>(6, kAccent);
  // Rows the view builds at every commit, with no memo.
  std::vector<bool> plain = std::vector<bool>(6, false);
  float list_width = 300.0f;
  std::vector<El> rows;
  std::uint64_t next_memo = 1;

  MemoRows() {
    for (std::size_t i = 0; i < texts.size(); ++i)
      rows.push_back(row(i));
  }

  El row(std::size_t i) {
    El snapshot = El{}.key("row" + std::to_string(i) + key_suffixes[i])
                      .width(Dimension::percent(0.9f))
                      .height(Dimension::points(heights[i]))
                      .background(fills[i])
                      .child(el::text(texts[i]).key("label" + std::to_string(i)));
    if (noted[i]) {
      snapshot = std::move(snapshot).child(notes[i] ? el::text("note").key("note")
                                                    : El{}.key("note").width(Dimension::points(8)));
    }
    if (plain[i]) return snapshot;
    El element = snapshot;
    element.children_list.clear();
    const std::uint64_t id = next_memo++;
    element.memo = base::Rc<MemoRecord>::make(MemoRecord{std::move(snapshot), id, id, 1});
    return element;
  }

  void rebuild(std::size_t i) { rows[i] = row(i); }

  El view() const {
    El list = El{}.key("list").width(Dimension::points(list_width));
    list.children_list = rows;
    return El{}.key("root").width(Dimension::percent(1.0f)).background(kPanel).child(list);
  }
};

// A runtime painting MemoRows, with keep on or off, after two passes over
// its first commit.
struct MemoTwin {
  MemoRows rows;
  std::unique_ptr<FnView> view;
  std::unique_ptr<Runtime> rt;
};

std::unique_ptr<MemoTwin> make_memo_twin(bool keep_on) {
  auto twin = std::make_unique<MemoTwin>();
  twin->view = std::make_unique<FnView>([t = twin.get()] { return t->rows.view(); });
  twin->rt = std::make_unique<Runtime>(320, 400, 2.0f, 0, test::inter_text_context());
  twin->rt->paint.keep_on = keep_on;
  commit_for_paint(*twin->rt, *twin->view);
  settle(*twin->rt);
  pass_again(*twin->rt);
  pass_again(*twin->rt);
  return twin;
}

// Makes one change in both twins, and commits it where it commits.
void change_both(MemoTwin& kept, MemoTwin& afresh, const std::function<void(MemoTwin&)>& change,
                 bool commits = true) {
  for (MemoTwin* t : {&kept, &afresh}) {
    change(*t);
    if (!commits) continue;
    commit_for_paint(*t->rt, *t->view);
    settle(*t->rt);
  }
}

// The same, and the kept twin then draws and leaves in its tables what the
// one with keep off does; gives the kept twin's runtime.
Runtime& change_and_compare(MemoTwin& kept, MemoTwin& afresh,
                            const std::function<void(MemoTwin&)>& change, bool commits) {
  change_both(kept, afresh, change, commits);
  Runtime& rt = *kept.rt;
  EXPECT_EQ(pass_again(rt).instances, pass_again(*afresh.rt).instances);
  EXPECT_TRUE(rows_across_runtimes(rt) == rows_across_runtimes(*afresh.rt));
  return rt;
}

// After a commit that carried rows over whole, the keep decision checks
// only the nodes it did not carry, the texts and those decided again: at
// each step of a chain of such commits (a row built again, once more
// between the same carried rows and then with its letters turned about,
// which moves no box, a colour of a carried label changed and
// changed back, a row above the carried ones
// grown, the list narrowed so that every label is laid out again, a row
// given another key and so another id at its index as a row before it
// changes, a row built by the view at every commit between carried ones,
// which the decision checks though the carried rows around it stand as
// they did, and which then changes its fill) the pass draws and leaves in
// its tables what a runtime with keep off does. The first step follows a
// pass that kept the whole tree, and so checks every node.
TEST(PaintKeep, CarriedRowsEqualRowsPaintedAfresh) {
  struct Step {
    const char* name;
    std::function<void(Runtime&, MemoRows&)> change;
    bool carried = true;
  };
  const auto relabel = [](std::size_t row) {
    return [row](Runtime&, MemoRows& rows) {
      rows.texts[row] += "7";
      rows.rebuild(row);
    };
  };
  const auto label_colour = [](const char* key, Color c) {
    return [key, c](Runtime& rt, MemoRows& rows) {
      rt.motion.scene.set_color(id_of(rt, key), kContentColorChannel, ValueKind::Color, c);
      rows.rebuild(5);
    };
  };
  const Step steps[] = {
      {"a row's label changes", relabel(4), false},
      {"another row's label changes", relabel(1)},
      {"and again, between the same carried rows", relabel(1)},
      {"and then to its letters turned about",
       [](Runtime&, MemoRows& rows) {
         std::ranges::reverse(rows.texts[1]);
         rows.rebuild(1);
       }},
      {"a carried label's colour changes", label_colour("label2", kAccent)},
      {"it changes back", label_colour("label2", kInk)},
      {"the row above grows",
       [](Runtime&, MemoRows& rows) {
         rows.heights[0] = 60.0f;
         rows.rebuild(0);
       }},
      {"the list narrows", [](Runtime&, MemoRows& rows) { rows.list_width = 60.0f; }},
      {"a row takes another key after a row that changes",
       [](Runtime&, MemoRows& rows) {
         rows.texts[2] += "7";
         rows.rebuild(2);
         rows.key_suffixes[4] = "b";
         rows.rebuild(4);
       },
       false},
      {"a row is built by the view from now on",
       [](Runtime&, MemoRows& rows) {
         rows.plain[3] = true;
         rows.rebuild(3);
       },
       false},
      {"a row after it changes", relabel(5), false},
      {"the view's row changes its fill",
       [](Runtime&, MemoRows& rows) {
         rows.fills[3] = kInk;
         rows.rebuild(3);
       }},
  };
  const std::unique_ptr<MemoTwin> kept = make_memo_twin(true);
  const std::unique_ptr<MemoTwin> afresh = make_memo_twin(false);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    change_both(*kept, *afresh, [&](MemoTwin& t) { step.change(*t.rt, t.rows); });
    // Whether the pass may take the runs the commit carried.
    const KeepFrame& frame = kept->rt->paint.pass.keep_frame;
    EXPECT_EQ(frame.checked && !frame.carried.runs.empty(), step.carried);
    EXPECT_EQ(pass_again(*kept->rt).instances, pass_again(*afresh->rt).instances);
    EXPECT_TRUE(rows_across_runtimes(*kept->rt) == rows_across_runtimes(*afresh->rt));
  }
}

// The decision after a carrying commit notes its texts with their layouts
// over the last decision's lists while each lands where that one noted it:
// as a rebuilt row's box becomes a text or a text a box, the texts after
// it land elsewhere. At each step every text of the tree is noted, in
// index order and beside the layout it holds, or decided again, and the
// pass draws and leaves in its tables what a runtime with keep off does.
// The first steps give every row a box and check every node, which notes
// no layouts.
TEST(PaintKeep, CarriedTextsAreNotedBesideTheirLayouts) {
  // How the pass decided: afresh, keeping no rows in place; by the check
  // of every node; or from the runs the commit carried.
  enum class Decided { Afresh, EveryNode, Carried };
  struct Step {
    const char* name;
    std::function<void(MemoRows&)> change;
    Decided decided = Decided::Carried;
  };
  const auto note = [](std::size_t row, bool on) {
    return [row, on](MemoRows& rows) {
      rows.notes[row] = on;
      rows.rebuild(row);
    };
  };
  const auto relabel = [](std::size_t row) {
    return [row](MemoRows& rows) {
      rows.texts[row] += "7";
      rows.rebuild(row);
    };
  };
  const Step steps[] = {
      {"every row gains a box",
       [](MemoRows& rows) {
         for (std::size_t i = 0; i < rows.texts.size(); ++i) {
           rows.noted[i] = true;
           rows.rebuild(i);
         }
       },
       Decided::Afresh},
      {"a row's label changes", relabel(4), Decided::EveryNode},
      {"another row's label changes", relabel(3)},
      {"a row's box becomes a text", note(2, true)},
      {"a row below it changes", relabel(5)},
      {"the text becomes a box again", note(2, false)},
      {"the first row's box becomes a text", note(0, true)},
      {"and the last row's", note(5, true)},
      {"the list narrows", [](MemoRows& rows) { rows.list_width = 60.0f; }, Decided::Afresh},
  };
  const std::unique_ptr<MemoTwin> kept = make_memo_twin(true);
  const std::unique_ptr<MemoTwin> afresh = make_memo_twin(false);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    change_both(*kept, *afresh, [&](MemoTwin& t) { step.change(t.rows); });
    EXPECT_EQ(pass_again(*kept->rt).instances, pass_again(*afresh->rt).instances);
    EXPECT_TRUE(rows_across_runtimes(*kept->rt) == rows_across_runtimes(*afresh->rt));
    const Runtime& rt = *kept->rt;
    const std::optional<CheckedDecision>& checked = rt.paint.pass.keep_frame.checked;
    ASSERT_EQ(checked.has_value(), step.decided != Decided::Afresh);
    if (!checked) continue;
    std::vector<std::uint32_t> noted_or_decided;
    std::ranges::set_union(checked->texts, checked->redecided,
                           std::back_inserter(noted_or_decided));
    for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i) {
      if (rt.tree.nodes[i].text) {
        EXPECT_TRUE(std::ranges::binary_search(noted_or_decided, i)) << "text " << i;
      }
    }
    EXPECT_TRUE(std::ranges::is_sorted(checked->texts));
    if (step.decided != Decided::Carried) continue;
    ASSERT_EQ(checked->text_layouts.size(), checked->texts.size());
    for (std::size_t k = 0; k < checked->texts.size(); ++k) {
      const RetainedNode& node = rt.tree.nodes[checked->texts[k]];
      EXPECT_TRUE(node.text) << "text " << k;
      EXPECT_EQ(checked->text_layouts[k].generation, node.text_generation) << "text " << k;
      EXPECT_EQ(checked->text_layouts[k].cut, node.text_cut) << "text " << k;
    }
  }
}

// What a text's node holds of its layout, as the next pass reads it.
struct HeldLayout {
  const void* layout = nullptr;
  std::optional<ByteRange> cut;
  std::uint64_t generation = 0;

  friend bool operator==(const HeldLayout&, const HeldLayout&) = default;
};

HeldLayout held_layout(const RetainedNode& node) {
  HeldLayout held{.cut = node.text_cut, .generation = node.text_generation};
  if (node.measured_text) {
    if (const TextLayout* layout = std::get_if<TextLayout>(&*node.measured_text))
      held.layout = layout->get();
  }
  return held;
}

// Told by the apply the texts laid out since the one before, the decision
// after a carrying commit reads only those of its carried texts. At each
// step of a chain of commits, each laid out in one pass, the apply tells
// them, whether or not the pass then decides from the carried runs; the
// list told holds every text whose layout changed (none as a carried label
// changes colour and back or the row above grows, every label as the text
// caches are dropped or the list narrows), the pass draws and leaves in
// its tables what a runtime with keep off does, and a decision from the
// carried runs notes each text beside the layout it holds.
TEST(PaintKeep, CarriedTextsAreReadWhereTheCommitLaidThemOut) {
  struct Step {
    const char* name;
    std::function<void(Runtime&, MemoRows&)> change;
    bool lays_out = false;     // some text holds another layout after it
    bool from_carried = true;  // the pass decides from the carried runs
  };
  const auto relabel = [](std::size_t row) {
    return [row](Runtime&, MemoRows& rows) {
      rows.texts[row] += "7";
      rows.rebuild(row);
    };
  };
  const auto label_colour = [](Color c) {
    return [c](Runtime& rt, MemoRows& rows) {
      rt.motion.scene.set_color(id_of(rt, "label2"), kContentColorChannel, ValueKind::Color, c);
      rows.rebuild(5);
    };
  };
  const Step steps[] = {
      {"a row's label changes", relabel(4), true, false},
      {"another row's label changes", relabel(1), true},
      {"a carried label's colour changes", label_colour(kAccent)},
      {"it changes back", label_colour(kInk)},
      {"the row above grows",
       [](Runtime&, MemoRows& rows) {
         rows.heights[0] = 60.0f;
         rows.rebuild(0);
       }},
      {"the row above grows back",
       [](Runtime&, MemoRows& rows) {
         rows.heights[0] = 40.0f;
         rows.rebuild(0);
       }},
      {"the text caches are dropped",
       [](Runtime& rt, MemoRows& rows) {
         rt.texts.text->clear_layout_caches();
         rows.rebuild(5);
       },
       true, false},
      {"a row's label changes after it", relabel(3), true, false},
      {"and another", relabel(2), true},
      {"the list narrows", [](Runtime&, MemoRows& rows) { rows.list_width = 60.0f; }, true, false},
  };
  const std::unique_ptr<MemoTwin> kept = make_memo_twin(true);
  const std::unique_ptr<MemoTwin> afresh = make_memo_twin(false);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Runtime& rt = *kept->rt;
    std::unordered_map<std::uint64_t, HeldLayout> before;
    for (const RetainedNode& node : rt.tree.nodes) {
      if (node.text) before.emplace(node.node_id, held_layout(node));
    }
    change_both(*kept, *afresh, [&](MemoTwin& t) { step.change(*t.rt, t.rows); });
    std::vector<std::uint32_t> laid;
    for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i) {
      const RetainedNode& node = rt.tree.nodes[i];
      const auto last = before.find(node.node_id);
      if (node.text && (last == before.end() || last->second != held_layout(node)))
        laid.push_back(i);
    }
    EXPECT_EQ(!laid.empty(), step.lays_out);
    KeepFrame& frame = rt.paint.pass.keep_frame;
    const std::optional<std::vector<std::uint32_t>>& told = frame.carried.laid_texts;
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(std::ranges::includes(*told, laid)) << "a text changed untold";
    EXPECT_EQ(pass_again(rt).instances, pass_again(*afresh->rt).instances);
    EXPECT_TRUE(rows_across_runtimes(rt) == rows_across_runtimes(*afresh->rt));
    for (const std::uint32_t i : laid)
      EXPECT_EQ(frame.keep.at(i), 0) << "the text at " << i << " is copied";
    const std::optional<CheckedDecision>& checked = frame.checked;
    ASSERT_EQ(checked && checked->carried_from_last, step.from_carried);
    if (!step.from_carried) continue;
    ASSERT_EQ(checked->text_layouts.size(), checked->texts.size());
    for (std::size_t k = 0; k < checked->texts.size(); ++k) {
      const TextLayoutKey& noted = checked->text_layouts[k];
      EXPECT_EQ(
          (HeldLayout{reinterpret_cast<const void*>(noted.layout), noted.cut, noted.generation}),
          held_layout(rt.tree.nodes[checked->texts[k]]))
          << "text " << k;
    }
  }
}

// The keep decision's check of every node reads the nodes' ids, revisions
// and parents from the keys the order pass noted as the commit applied,
// only while they are the tree's own: a commit that builds every row again
// notes them for the passes until the next commit; one that carries rows
// over whole reads only the nodes between them, notes none, and leaves the
// keys of the commit before, which no longer hold for the rows it built
// again. Each pass draws and leaves in its tables what a runtime with keep
// off does.
TEST(PaintKeep, TheCheckReadsOnlyKeysNotedOfItsTree) {
  struct Step {
    const char* name;
    std::function<void(MemoRows&)> change;  // none: a pass without a commit
    bool noted;
  };
  const auto build_all = [](MemoRows& rows) {
    for (std::size_t i = 0; i < rows.texts.size(); ++i)
      rows.rebuild(i);
  };
  const auto grow_row = [](MemoRows& rows) {
    rows.heights[3] += 10.0f;
    rows.rebuild(3);
  };
  const Step steps[] = {
      {"every row built again", build_all, true},
      {"a pass without a commit", nullptr, true},
      {"a row grows, the others carried", grow_row, false},
      {"every row built again once more", build_all, true},
  };
  const std::unique_ptr<MemoTwin> kept = make_memo_twin(true);
  const std::unique_ptr<MemoTwin> afresh = make_memo_twin(false);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.change) change_both(*kept, *afresh, [&](MemoTwin& t) { step.change(t.rows); });
    Runtime& rt = *kept->rt;
    const std::span<const NodeCheckKey> keys =
        keep_noted_check_keys(paint_records(rt), rt.paint.pass.keep_frame);
    EXPECT_EQ(!keys.empty(), step.noted);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
      const RetainedNode& node = rt.tree.nodes[i];
      const NodeCheckKey own{
          .node_id = node.node_id,
          .revision = node.revision,
          .parent_offset = node.parent ? static_cast<std::int32_t>(i - *node.parent) : 0};
      EXPECT_EQ(keys[i], own) << "node " << i;
    }
    EXPECT_EQ(pass_again(rt).instances, pass_again(*afresh->rt).instances);
    EXPECT_TRUE(rows_across_runtimes(rt) == rows_across_runtimes(*afresh->rt));
  }
}

// Passes with no commit between them, each asked for by the scene alone
// (a label's colour changed, another's, nothing, the first changed back),
// decide again exactly the nodes the scene changed, whatever the pass
// before decided again; a commit between them, and passes after it, do
// the same. Each pass draws and leaves in its tables what a runtime with
// keep off does.
TEST(PaintKeep, PassesWithoutACommitDecideAgainWhatTheSceneChanged) {
  struct Step {
    const char* name;
    std::function<void(Runtime&, MemoRows&)> change;
    bool commits;
    std::vector<std::string_view> changed;  // by key; a commit's are not listed
  };
  const auto relabel = [](std::size_t row) {
    return [row](Runtime&, MemoRows& rows) {
      rows.texts[row] += "7";
      rows.rebuild(row);
    };
  };
  const auto colour = [](std::string_view key, Color c) {
    return [key, c](Runtime& rt, MemoRows&) {
      rt.motion.scene.set_color(id_of(rt, key), kContentColorChannel, ValueKind::Color, c);
    };
  };
  const auto nothing = [](Runtime&, MemoRows&) {};
  const Step steps[] = {
      {"a row's label changes", relabel(4), true, {}},
      {"a label's colour changes", colour("label2", kAccent), false, {"label2"}},
      {"another label's colour changes", colour("label4", kAccent), false, {"label4"}},
      {"a pass with nothing changed", nothing, false, {}},
      {"the first label's colour changes back", colour("label2", kInk), false, {"label2"}},
      {"a row changes after them", relabel(1), true, {}},
      {"a label's colour changes once more", colour("label1", kAccent), false, {"label1"}},
      {"and another row's label", colour("label3", kInk), false, {"label3"}},
  };
  const std::unique_ptr<MemoTwin> kept = make_memo_twin(true);
  const std::unique_ptr<MemoTwin> afresh = make_memo_twin(false);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Runtime& rt = change_and_compare(
        *kept, *afresh, [&](MemoTwin& t) { step.change(*t.rt, t.rows); }, step.commits);
    if (step.commits || step.changed.empty()) continue;
    const std::optional<CheckedDecision>& checked = rt.paint.pass.keep_frame.checked;
    ASSERT_TRUE(checked.has_value());
    std::vector<std::uint32_t> changed;
    for (const std::string_view key : step.changed)
      changed.push_back(*node_index_of(rt.tree, id_of(rt, key)));
    EXPECT_EQ(checked->redecided, changed);
  }
}

// A decision leaves the next one the runs the commit of its tree carried,
// each beside its first node's parent offset, which the next decision
// finds that node's entry holding: only runs noted as that very commit
// applied, of a tree of its size. A pass without a commit, here one a
// scene colour change asks for, leaves none, though the runs of the
// commits before are still at hand; a decision after it finds no runs
// left to it and reads the entries of every run's first node. Each pass
// draws and leaves in its tables what a runtime with keep off does.
TEST(PaintKeep, TheDecisionLeavesOnlyRunsNotedOfItsTree) {
  struct Step {
    const char* name;
    std::function<void(Runtime&, MemoRows&)> change;
    bool commits;
    bool runs_left;
  };
  const auto relabel = [](std::size_t row) {
    return [row](Runtime&, MemoRows& rows) {
      rows.texts[row] += "7";
      rows.rebuild(row);
    };
  };
  const auto label_colour = [](Color c) {
    return [c](Runtime& rt, MemoRows&) {
      rt.motion.scene.set_color(id_of(rt, "label2"), kContentColorChannel, ValueKind::Color, c);
    };
  };
  const auto build_all = [](Runtime&, MemoRows& rows) {
    for (std::size_t i = 0; i < rows.texts.size(); ++i)
      rows.rebuild(i);
  };
  const auto grow_row = [](Runtime&, MemoRows& rows) {
    rows.heights[3] += 10.0f;
    rows.rebuild(3);
  };
  const Step steps[] = {
      {"a row's label changes", relabel(4), true, true},
      {"another row's label changes", relabel(1), true, true},
      {"a label's colour changes without a commit", label_colour(kAccent), false, false},
      {"a row changes after it", relabel(2), true, true},
      {"and another", relabel(3), true, true},
      {"every row built again", build_all, true, false},
      {"a row grows, the others carried", grow_row, true, true},
  };
  const std::unique_ptr<MemoTwin> kept = make_memo_twin(true);
  const std::unique_ptr<MemoTwin> afresh = make_memo_twin(false);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Runtime& rt = change_and_compare(
        *kept, *afresh, [&](MemoTwin& t) { step.change(*t.rt, t.rows); }, step.commits);
    // A pass that builds every row again keeps no rows in place, and
    // leaves no decision.
    const std::optional<CheckedDecision>& checked = rt.paint.pass.keep_frame.checked;
    ASSERT_EQ(checked.has_value(), step.runs_left || !step.commits);
    if (!checked) continue;
    const CarriedRuns& left = checked->carried;
    EXPECT_EQ(!left.runs.empty(), step.runs_left);
    if (left.runs.empty()) continue;
    EXPECT_EQ(left.commit, rt.commit.count);
    EXPECT_EQ(left.nodes, rt.tree.nodes.size());
    for (const RootedRun& run : left.runs) {
      ASSERT_LT(run.nodes.start, rt.tree.nodes.size());
      const RetainedNode& first = rt.tree.nodes[run.nodes.start];
      ASSERT_TRUE(first.parent);
      EXPECT_EQ(run.root_offset, static_cast<std::int32_t>(run.nodes.start - *first.parent))
          << "run at " << run.nodes.start;
    }
  }
}

// As a view whose one row's label alternates between two texts hands its
// rows, each pass copies the rows before that row and those after it
// without a visit, each run in one append, and the next pass takes the
// runs the last one copied while each of their rows may still be copied.
// At each step (the label changes back and forth, and with it a row in
// the middle of the run after it changes its colour, is scaled, is built
// again or gains a child) the pass visits the changed row, and that row
// in the run only where it changed, and draws and leaves in its tables
// what a runtime with keep off does. Last, a row in the run that enters
// is visited, and the pass leaves what a pass that copies nothing does.
TEST(PaintKeep, RunsCopiedLastPassStandWhileTheirRowsDo) {
  struct Step {
    const char* name;
    std::function<void(Runtime&, MemoRows&)> change;
    bool row_in_run_visited = false;
    // Whether the pass finds runs the last pass copied.
    bool runs_at_hand = true;
    // Whether every node sits at its last index.
    bool in_place = true;
  };
  const auto toggle = [](MemoRows& rows) {
    rows.texts[2] = rows.texts[2] == "third" ? "the third row, now longer" : "third";
    rows.rebuild(2);
  };
  const auto label = [toggle](Runtime&, MemoRows& rows) { toggle(rows); };
  const auto with = [toggle](std::function<void(Runtime&, MemoRows&)> change) {
    return [toggle, change](Runtime& rt, MemoRows& rows) {
      change(rt, rows);
      toggle(rows);
    };
  };
  const auto scale = [](float s) {
    return [s](Runtime& rt, MemoRows&) {
      rt.motion.scene.set_scalar(id_of(rt, "row4"), prop::kScale, ValueKind::Scale, s);
    };
  };
  const Step steps[] = {
      {"the label changes", label, false, false},
      {"it changes back", label},
      {"and again", label},
      {"a row in the run changes its colour", with([](Runtime& rt, MemoRows&) {
         rt.motion.scene.set_color(id_of(rt, "row4"), prop_of(MotionChannel::FillColor),
                                   ValueKind::Color, kInk);
       }),
       true},
      {"the label changes beside the coloured row", label},
      {"and back", label},
      {"a row in the run is scaled", with(scale(0.5f)), true},
      {"the scale goes back", with(scale(1.0f)), true},
      {"the label changes after the scale", label},
      {"a row in the run is built again", with([](Runtime&, MemoRows& rows) {
         rows.heights[4] = 50.0f;
         rows.rebuild(4);
       }),
       true},
      {"the label changes after it", label},
      {"a row in the run gains a child", with([](Runtime&, MemoRows& rows) {
         rows.noted[4] = true;
         rows.rebuild(4);
       }),
       true, false, false},
      {"the label changes after the child", label, false, false},
      {"and back after the child", label},
  };
  const std::unique_ptr<MemoTwin> kept = make_memo_twin(true);
  const std::unique_ptr<MemoTwin> afresh = make_memo_twin(false);
  Runtime& rt = *kept->rt;
  const KeepFrame& frame = rt.paint.pass.keep_frame;
  const auto was_visited = [&](const char* key) {
    const std::uint32_t i = *node_index_of(rt.tree, id_of(rt, key));
    return std::ranges::any_of(frame.visited_nodes, [i](const auto& v) { return v.first == i; });
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    change_both(*kept, *afresh, [&](MemoTwin& t) { step.change(*t.rt, t.rows); });
    EXPECT_EQ(pass_again(rt).instances, pass_again(*afresh->rt).instances);
    EXPECT_TRUE(rows_across_runtimes(rt) == rows_across_runtimes(*afresh->rt));
    EXPECT_EQ(frame.checked && !frame.checked->last_unvisited.empty(), step.runs_at_hand);
    ASSERT_EQ(frame.rows_in_place, step.in_place);
    if (!step.in_place) continue;
    EXPECT_TRUE(was_visited("row2"));
    EXPECT_EQ(was_visited("row4"), step.row_in_run_visited);
    EXPECT_FALSE(was_visited("row3"));
  }
  toggle(kept->rows);
  commit_for_paint(rt, *kept->view);
  settle(rt);
  rt.motion.presence.set(id_of(rt, "row4"), PresenceState::Entering);
  const KeptPass entering = pass_again(rt);
  EXPECT_TRUE(was_visited("row4")) << "a row in the run that enters";
  const PassRows in_place = pass_rows(rt);
  rt.paint.pass.keep.forget = true;
  EXPECT_EQ(pass_again(rt).instances, entering.instances);
  EXPECT_TRUE(pass_rows(rt) == in_place);
}

// A row whose colour the scene changes is visited in that pass alone: the
// next pass clears its mark and copies it without a visit again, and
// visits the row changed then; each pass leaves what a pass that copies
// nothing leaves. A tree that grows between them grows the marks' table.
TEST(PaintKeep, SceneChangesMarkRowsForOnePass) {
  std::size_t rows = 6;
  FnView view([&] {
    return box("root", 320, 400)
        .background(kPanel)
        .child(with_accent_rows(box("list", 300, 360), rows));
  });
  auto rt = test::make_runtime(320, 400);
  commit_for_paint(*rt, view);
  settle(*rt);
  pass_again(*rt);
  pass_again(*rt);
  const auto was_visited = [&](const char* key) {
    const std::uint32_t i = *node_index_of(rt->tree, id_of(*rt, key));
    return std::ranges::any_of(rt->paint.pass.keep_frame.visited_nodes,
                               [i](const auto& v) { return v.first == i; });
  };
  struct Step {
    const char* changed;
    const char* left;
    std::size_t rows;
  };
  for (const Step& step : {Step{"row2", "row4", 6}, Step{"row4", "row2", 6},
                           Step{"row1", "row4", 8}, Step{"row7", "row1", 8}}) {
    SCOPED_TRACE(step.changed);
    if (step.rows != rows) {
      rows = step.rows;
      commit_for_paint(*rt, view);
      settle(*rt);
      pass_again(*rt);
    }
    rt->motion.scene.set_color(id_of(*rt, step.changed), prop_of(MotionChannel::FillColor),
                               ValueKind::Color, kInk);
    settle(*rt);
    const KeptPass kept = pass_again(*rt);
    ASSERT_TRUE(rt->paint.pass.keep_frame.rows_in_place);
    EXPECT_TRUE(was_visited(step.changed));
    EXPECT_FALSE(was_visited(step.left));
    const PassRows in_place = pass_rows(*rt);
    rt->paint.pass.keep.forget = true;
    EXPECT_EQ(pass_again(*rt).instances, kept.instances);
    EXPECT_TRUE(pass_rows(*rt) == in_place);
    pass_again(*rt);
  }
}

// A pass after one that copied the whole tree takes that pass's decision
// as it was; a change of any one thing the decision reads has it decide
// node by node again, and paint what keep off paints.
TEST(PaintKeep, TakesTheLastDecisionOnlyWhileNothingItReadsChanged) {
  struct Case {
    const char* name;
    std::function<void(Runtime&)> change;
  };
  const auto chip = [](const Runtime& rt) { return id_of(rt, "chip"); };
  const Case cases[] = {
      {"a colour written in the scene",
       [&](Runtime& rt) {
         rt.motion.scene.set_color(chip(rt), prop_of(MotionChannel::FillColor), ValueKind::Color,
                                   kAccent);
       }},
      {"a recycled atlas page", [](Runtime& rt) { ++rt.texts.text->atlas.generation; }},
      {"the nodes gathered again", [](Runtime& rt) { ++rt.tree.summary.stamp; }},
      {"a keep value written",
       [](Runtime& rt) {
         rt.paint.keep.values[2][1] = 0.0f;
         rt.paint.keep.at_defaults = false;
       }},
      {"a held node", [&](Runtime& rt) { rt.paint.keep.held_ids[1].insert(chip(rt)); }},
      {"layer bytes kept", [](Runtime& rt) { rt.paint.keep.layers.assign(4, 0); }},
      {"a settling scale", [&](Runtime& rt) { rt.paint.scale_settle[chip(rt)] = ScaleSettle{}; }},
      {"a pass with keep off between",
       [](Runtime& rt) {
         rt.paint.keep_on = false;
         paint_frame(rt);
         rt.paint.keep_on = true;
       }},
  };
  for (const Case& c : cases) {
    FnView view([] { return plain_tree(kInk); });
    auto rt = test::make_runtime(320, 200);
    commit_for_paint(*rt, view);
    settle(*rt);
    EXPECT_FALSE(pass_again(*rt).taken) << c.name << ": the first pass decides";
    const KeptPass whole = pass_again(*rt);
    EXPECT_FALSE(whole.taken) << c.name;
    ASSERT_EQ(whole.kept, rt->tree.nodes.size()) << c.name;
    const KeptPass steady = pass_again(*rt);
    EXPECT_TRUE(steady.taken) << c.name;
    EXPECT_EQ(steady.kept, rt->tree.nodes.size()) << c.name;
    EXPECT_EQ(steady.instances, whole.instances) << c.name;

    c.change(*rt);
    const KeptPass changed = pass_again(*rt);
    EXPECT_FALSE(changed.taken) << c.name;
    rt->paint.keep_on = false;
    EXPECT_EQ(pass_again(*rt).instances, changed.instances) << c.name << ": as painted afresh";
  }
}

// Subtrees that open clip, rounded-clip and cut-out scopes are copied
// whole, scopes and all, and keep off paints the same records.
TEST(PaintKeep, CopiesSubtreesWithTheirScopes) {
  FnView view([] {
    return box("root", 320, 200)
        .child(rounded_tree())
        .child(faded_tree())
        .child(box("avatar", 40, 40)
                   .background(kAccent)
                   .cutout_circle(30, 30, 6, 8)
                   .child(box("face", 20, 20).background(kInk)));
  });
  auto rt = test::make_runtime(900, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  const KeptPass first = pass_again(*rt);
  const auto composites = std::ranges::count_if(first.instances, [](const Instance& r) {
    return r.params.y == static_cast<float>(InstanceKind::Layer);
  });
  EXPECT_EQ(composites, 2) << "a clip scope and a cut-out scope";
  const KeptPass steady = pass_again(*rt);
  EXPECT_EQ(steady.kept, rt->tree.nodes.size());
  EXPECT_EQ(steady.instances, first.instances);
  rt->paint.keep_on = false;
  EXPECT_EQ(pass_again(*rt).instances, first.instances) << "keep off paints what keep copies";
}

// A turned node is painted again every pass: its rotation record is the
// pass's own; so is everything drawn on top.
TEST(PaintKeep, TurnedAndRaisedNodesPaintAgain) {
  FnView view([] {
    return box("root", 320, 200).child(turned_tree()).child(box("tip", 40, 20).background(kInk));
  });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  rt->motion.scene.set_scalar(id_of(*rt, "card"), prop::kRotation, ValueKind::Turn, 0.5f);
  settle(*rt);
  const KeptPass first = pass_again(*rt);
  const KeptPass steady = pass_again(*rt);
  EXPECT_EQ(steady.instances, first.instances);
  EXPECT_EQ(steady.kept, 1u) << "only the tip, beside the turned card";
}

// A removed row stays while it fades out, stored after the rest of the
// tree and drawn inside its panel by the paint order: the panel's subtree
// in the walk is not its index range, so a pass that paints the root
// paints the panel too and draws the row once, as a pass that copies
// nothing draws it.
TEST(PaintKeep, AParentOfALeavingRowPaintsItOnce) {
  bool with_row = true;
  FnView view([&] {
    El panel =
        box("panel", 200, 100).background(kPanel).child(box("title", 100, 20).background(kInk));
    if (with_row) panel = std::move(panel).child(box("row", 100, 20).background(kAccent));
    return box("root", 320, 200)
        .child(std::move(panel))
        .child(box("other", 100, 20).background(kInk));
  });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  pass_again(*rt);
  with_row = false;
  commit_for_paint(*rt, view);
  ASSERT_FALSE(rt->tree.paint_order.empty()) << "the leaving row is drawn out of index order";
  pass_again(*rt);
  pass_again(*rt);
  rt->motion.scene.set_color(id_of(*rt, "other"), prop_of(MotionChannel::FillColor),
                             ValueKind::Color, kAccent);
  const KeptPass kept = pass_again(*rt);
  EXPECT_GT(kept.kept, 0u) << "the title beside the leaving row is copied";
  const std::vector<std::uint32_t> drawn = rt->paint.display_list.drawn;
  rt->paint.keep_on = false;
  EXPECT_EQ(pass_again(*rt).instances, kept.instances);
  EXPECT_EQ(rt->paint.display_list.drawn, drawn);
}

// A button's hover fill is drawn at the strength of its hover presence:
// a change of it alone paints the button again.
TEST(PaintKeep, AHoverFillFadingPaintsItsButtonAgain) {
  FnView view([] {
    return box("root", 320, 200)
        .child(box("button", 100, 30).background(kPanel).hover_fill(kAccent))
        .child(box("other", 100, 20).background(kInk));
  });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  const std::uint64_t button = id_of(*rt, "button");
  rt->motion.scene.set_scalar(button, prop_of(MotionChannel::Hover), ValueKind::Presence, 1.0f);
  pass_again(*rt);
  ASSERT_EQ(pass_again(*rt).kept, rt->tree.nodes.size());
  rt->motion.scene.set_scalar(button, prop_of(MotionChannel::Hover), ValueKind::Presence, 0.5f);
  const KeptPass kept = pass_again(*rt);
  EXPECT_LT(kept.kept, rt->tree.nodes.size());
  rt->paint.keep_on = false;
  EXPECT_EQ(pass_again(*rt).instances, kept.instances);
}

// The first text-input target in paint order tells the window host where
// text is typed, in logical units; one outside the open modal does not.
TEST(TextInputArea, TheFirstTargetInPaintOrder) {
  FnView view([] {
    return box("root", 320, 200)
        .child(box("search", 100, 20).text_input_target(3))
        .child(box("other", 100, 20).text_input_target(5));
  });
  auto rt = test::make_runtime(320, 200, 2.0f);
  commit_for_paint(*rt, view);
  settle(*rt);
  paint_frame(*rt);
  const TextInputArea& area = rt->paint.pass.text_input;
  EXPECT_TRUE(area.set);
  EXPECT_EQ(area.area, (Vec4{0, 0, 100, 20}));
  EXPECT_EQ(area.kind, 3);
  std::vector<std::uint8_t> mask(rt->tree.nodes.size(), 1);
  mask[*node_index_of(rt->tree, id_of(*rt, "search"))] = 0;
  rt->modal.mask = mask;
  paint_frame(*rt);
  EXPECT_EQ(area.kind, 5) << "the first target lies outside the modal";
  mask[*node_index_of(rt->tree, id_of(*rt, "other"))] = 0;
  rt->modal.mask = mask;
  paint_frame(*rt);
  EXPECT_FALSE(area.set);
}

El cached_card() {
  return box("card", 200, 80)
      .background(kAccent)
      .radius(8)
      .cache_layer()
      .child(box("chip", 40, 20).background(kInk))
      .child(box("line", 60, 10).background(kPanel));
}

El cached_tree() {
  return box("root", 320, 200).child(cached_card());
}

// A cache layer is recorded with its content until the renderer keeps it;
// then only its composite is sent, until a commit changes its subtree.
TEST(CacheLayer, RecordsThenStandsInWithTheKeptLayer) {
  FnView view(cached_tree);
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  const std::string recorded = painted(*rt);
  dumps::expect_dump("pass_cache_layer", recorded);
  const std::uint64_t key = id_of(*rt, "card");
  const auto entry = rt->paint.pass.cache_layers.find(key);
  ASSERT_NE(entry, rt->paint.pass.cache_layers.end());
  EXPECT_EQ(painted(*rt), recorded) << "nothing is elided while the renderer keeps no target";

  rt->paint.pass.layer_registry[key] = entry->second.content_hash;
  const std::string reused = painted(*rt);
  dumps::expect_dump("pass_cache_layer_reused", reused);
  EXPECT_EQ(rt->paint.pass.draw_items, entry->second.count);

  rt->paint.pass.layer_registry.erase(key);
  EXPECT_EQ(painted(*rt), recorded) << "a layer the renderer let go is recorded again";
}

// A layer the renderer keeps with the hash its records would have again
// is recorded without its content; one wholly outside the window paints
// nothing, its subtree included.
TEST(CacheLayer, ElidesUnchangedContentAndSkipsLayersOutOfView) {
  FnView view(cached_tree);
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  paint_frame(*rt);
  const std::uint64_t key = id_of(*rt, "card");
  rt->paint.pass.layer_registry[key] = rt->paint.pass.cache_layers.at(key).content_hash;
  ++rt->commit.generation;
  paint_frame(*rt);
  const std::vector<Instance>& list = rt->paint.display_list.instances;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].params.w, 1.0f) << "the cache-layer mark";
  EXPECT_EQ(list[1].params.y, 9.0f);

  FnView away([] { return box("root", 320, 200).child(cached_card().absolute_at(400, 0)); });
  auto far = test::make_runtime(320, 200);
  commit_for_paint(*far, away);
  settle(*far);
  paint_frame(*far);
  EXPECT_TRUE(far->paint.display_list.instances.empty());
}

// A copied subtree brings its input regions along from the last pass.
TEST(PaintKeep, CopiesInputRegions) {
  FnView view([] {
    return box("root", 320, 200)
        .child(box("button", 80, 30).background(kAccent).on_press([](int&) {}))
        .child(box("row", 120, 30).background(kInk).on_press([](int&) {}));
  });
  auto rt = test::make_runtime(320, 200);
  commit_for_paint(*rt, view);
  settle(*rt);
  paint_frame(*rt);
  const std::vector<PointerRegion> first = rt->paint.regions.pointer_regions;
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].rect, (Vec4{0, 0, 80, 30}));
  paint_frame(*rt);
  EXPECT_EQ(rt->paint.pass.keep.kept_nodes, rt->tree.nodes.size());
  EXPECT_EQ(rt->paint.regions.pointer_regions, first);
  EXPECT_EQ(rt->paint.pass.last_regions.pointer_regions, first);
}

// A row holding a label, beside another box.
El label_row_tree() {
  return box("root", 320, 200)
      .child(box("row", 200, 30).background(kInk).child(el::text("hello").key("label")))
      .child(box("other", 120, 30).background(kAccent));
}

// Laid-out text is copied like a box while its layout, colour and place
// stand; a new colour on its content channel paints it again.
TEST(PaintKeep, CopiesTextWhileItsInputsStand) {
  FnView view(label_row_tree);
  auto rt = std::make_unique<Runtime>(320, 200, 2.0f, 0, test::inter_text_context());
  commit_for_paint(*rt, view);
  settle(*rt);
  const KeptPass first = pass_again(*rt);
  const auto glyphs = [](const std::vector<Instance>& list) {
    return std::ranges::count_if(list, [](const Instance& r) {
      return r.params.y == static_cast<float>(InstanceKind::Glyph);
    });
  };
  ASSERT_EQ(glyphs(first.instances), 5);

  const KeptPass steady = pass_again(*rt);
  EXPECT_EQ(steady.kept, rt->tree.nodes.size()) << "the text is copied with the rest";
  EXPECT_EQ(steady.instances, first.instances);

  rt->motion.scene.set_color(id_of(*rt, "label"), kContentColorChannel, ValueKind::Color, kAccent);
  settle(*rt);
  const KeptPass recoloured = pass_again(*rt);
  EXPECT_EQ(recoloured.kept, 1u) << "only the other box";
  EXPECT_EQ(glyphs(recoloured.instances), 5);
  EXPECT_NE(recoloured.instances, first.instances) << "the glyphs take the new colour";
  EXPECT_EQ(pass_again(*rt).instances, recoloured.instances);
}

// The glyphs of a list, in the order drawn.
std::vector<Instance> glyph_records(const std::vector<Instance>& list) {
  std::vector<Instance> out;
  std::ranges::copy_if(list, std::back_inserter(out), [](const Instance& r) {
    return r.params.y == static_cast<float>(InstanceKind::Glyph);
  });
  return out;
}

// A label half a device pixel off the grid, in a row of a panel whose
// height springs: the row and the label stand at rest, and the label is
// copied. A commit then moves the row's goal; the step at the same
// instant leaves the label's record as it stood, flags and all, yet the
// snap now places the label from its moving goal, off the whole pixel it
// stood on. The label is painted again at its new place, with the masks
// of its new fraction, and every pass is checked against one painted
// afresh.
TEST(PaintKeep, ATextPlacedAnewByAMovedGoalPaintsAgain) {
  float panel = 100.0f;
  float gap = 40.25f;
  FnView view([&panel, &gap] {
    return box("root", 320, 200)
        .child(box("panel", 200, panel)
                   .column()
                   .child(box("gap", 200, gap))
                   .child(box("row", 200, 30).child(el::text("0:00").key("label"))));
  });
  auto rt = std::make_unique<Runtime>(320, 200, 2.0f, 0, test::inter_text_context());
  rt->paint.keep_verify = true;
  commit_for_paint(*rt, view);
  settle(*rt);
  panel = 150.0f;
  test::commit(*rt, view);
  test::advance(*rt, 0.05);
  const KeptPass growing = pass_again(*rt);
  ASSERT_GT(pass_again(*rt).kept, 0u) << "the label stands while the panel grows";
  gap = 10.25f;
  test::commit(*rt, view);
  test::advance(*rt, 0.0);
  const KeptPass leaving = pass_again(*rt);  // stops the program where the passes differ
  const std::vector<Instance> before = glyph_records(growing.instances);
  const std::vector<Instance> after = glyph_records(leaving.instances);
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after[0].rect.y, before[0].rect.y) << "the label left its whole pixel";
  EXPECT_EQ(pass_again(*rt).instances, leaving.instances) << "and is copied from there on";
}

// The label row committed and at rest, its texts drawn in mode 4 and
// every pass checked against one painted afresh.
std::unique_ptr<Runtime> checked_label_row(FnView& view) {
  auto rt = std::make_unique<Runtime>(320, 200, 2.0f, 0, test::inter_text_context());
  rt->texts.text->set_text_render_mode(TextRenderMode::Outline);
  rt->paint.keep_verify = true;
  commit_for_paint(*rt, view);
  settle(*rt);
  return rt;
}

// A text drawn while its scale changes draws from its outlines, and one
// pass after; the pass after that draws it from masks afresh instead of
// copying the outline glyphs, and from then on it is copied again. Every
// pass is checked against one painted afresh.
TEST(PaintKeep, ATextDrawnScaledPaintsAgainUntilItDrawsMasks) {
  FnView view(label_row_tree);
  const std::unique_ptr<Runtime> rt = checked_label_row(view);
  const std::uint64_t label = id_of(*rt, "label");
  const auto outline_glyphs = [](const std::vector<Instance>& list) {
    return std::ranges::count_if(list, [](const Instance& r) {
      return kind_of(r) == InstanceKind::Glyph && r.radii.w > 0.0f;
    });
  };
  pass_again(*rt);
  ASSERT_EQ(pass_again(*rt).kept, rt->tree.nodes.size());
  // The label enters, scaled in by its presence and the scene's scale, or
  // stands at rest.
  struct Pass {
    PresenceState presence;
    float scale;
    std::int64_t outline_glyphs;
    bool all_kept;
  } passes[] = {
      {PresenceState::Entering, 0.5f, 5, false},  // scaling
      {PresenceState::Entering, 0.8f, 5, false},
      {PresenceState::Present, 1.0f, 5, false},  // at rest: the pass after
      {PresenceState::Present, 1.0f, 0, false},  // masks, drawn afresh
      {PresenceState::Present, 1.0f, 0, true},   // copied
  };
  for (std::size_t i = 0; i < std::size(passes); ++i) {
    rt->motion.presence.set(label, passes[i].presence);
    rt->motion.scene.set_scalar(label, prop::kScale, ValueKind::Scale, passes[i].scale);
    settle(*rt);
    const KeptPass p = pass_again(*rt);
    EXPECT_EQ(outline_glyphs(p.instances), passes[i].outline_glyphs) << "pass " << i;
    EXPECT_EQ(p.kept == rt->tree.nodes.size(), passes[i].all_kept) << "pass " << i;
  }
}

// A new text render mode changes how every text draws while the tree
// stands still: the pass after the switch paints afresh, each mode in turn
// checked against a pass painted from nothing.
TEST(PaintKeep, ANewTextRenderModePaintsTheTextsAgain) {
  FnView view(label_row_tree);
  const std::unique_ptr<Runtime> rt = checked_label_row(view);
  pass_again(*rt);
  ASSERT_EQ(pass_again(*rt).kept, rt->tree.nodes.size());
  for (const TextRenderMode mode : {TextRenderMode::Grey, TextRenderMode::Outline}) {
    rt->texts.text->set_text_render_mode(mode);
    EXPECT_LT(pass_again(*rt).kept, rt->tree.nodes.size()) << "mode " << static_cast<int>(mode);
    EXPECT_EQ(pass_again(*rt).kept, rt->tree.nodes.size()) << "mode " << static_cast<int>(mode);
  }
}

// Pixel snapping, axis by axis.
TEST(PixelSnapRect, SnapsAxesAndCentresOnTheParentsSnap) {
  SnapHint parent;
  parent.quantised = {0, 0, 21, 21};
  parent.snapped = {0, 0, 21, 21};
  struct Case {
    const char* what;
    SnapEdges rect;
    std::array<float, 2> fraction;
    const SnapHint* hint;
    SnapEdges want;
  } cases[] = {
      {"rounds each edge", {0.3f, 1.6f, 10.4f, 11.5f}, {0, 0}, nullptr, {0, 2, 10, 12}},
      {"keeps at least a pixel", {2.2f, 2.2f, 2.7f, 2.7f}, {0, 0}, nullptr, {2, 2, 3, 3}},
      {"leaves an axis under half a pixel",
       {1.1f, 1.1f, 1.4f, 5.6f},
       {0, 0},
       nullptr,
       {1.1f, 1, 1.4f, 6}},
      {"stays centred in the parent's snap",
       {5.5f, 5.5f, 15.5f, 15.5f},
       {0, 0},
       &parent,
       {6, 6, 15, 15}},
      {"plain rounding off centre", {5.0f, 5.0f, 15.5f, 15.5f}, {0, 0}, &parent, {5, 5, 16, 16}},
      {"a fraction past half moves the grid a pixel",
       {0.3f, 0.3f, 10.3f, 10.3f},
       {0.6f, 0.6f},
       nullptr,
       {1.0f, 1.0f, 11.0f, 11.0f}},
  };
  for (const Case& c : cases) {
    const PixelSnap s = pixel_snap_rect(c.rect, {0, 0}, {0, 0}, c.fraction, c.hint);
    for (int e = 0; e < 4; ++e)
      EXPECT_FLOAT_EQ(s.rect[e], c.want[e]) << c.what << " edge " << e;
  }
}

Vec4 v(float x, float y, float z, float w) {
  return {x, y, z, w};
}

// Soft edges merge edge by edge.
TEST(MergeClipFades, TheWiderFadeOrOneBeyondTheRampWins) {
  struct Case {
    const char* what;
    float current_width, current_start, width, start;
    float want_width, want_start;
  } cases[] = {
      {"a wider fade replaces", 8, 0, 24, 40, 24, 40},
      {"a narrower fade past the ramp's end replaces", 8, 0, 4, 40, 4, 40},
      {"a narrower fade inside the ramp stays out", 8, 0, 4, 5, 8, 0},
      {"no fade changes nothing", 8, 0, 0, 40, 8, 0},
      {"a stop-tagged width counts without its tag", 30, 0, 131072 + 40, 5, 131072 + 40, 5},
  };
  for (const Case& c : cases) {
    Vec4 widths = v(0, c.current_width, 0, c.current_width);
    Vec4 starts = v(0, c.current_start, 0, 100 - c.current_start);
    merge_clip_fades(widths, starts, v(0, c.start, 0, 100 - c.start), v(0, c.width, 0, c.width));
    EXPECT_EQ(widths.y, c.want_width) << c.what << " (top)";
    EXPECT_EQ(starts.y, c.want_start) << c.what << " (top)";
    EXPECT_EQ(widths.w, c.want_width) << c.what << " (bottom)";
    EXPECT_EQ(starts.w, 100 - c.want_start) << c.what << " (bottom)";
  }
}

// A rounded clip is dropped once nothing drawn can reach a corner.
TEST(ClipState, CornerBandsAndRadii) {
  const RoundedClip panel{v(0, 0, 200, 100), {12, 12, 12, 12}};
  EXPECT_TRUE(clear_of_corners(v(0, 20, 200, 60), panel)) << "between the corner rows";
  EXPECT_FALSE(clear_of_corners(v(0, 5, 200, 60), panel));
  EXPECT_TRUE(clear_of_corners(v(50, 50, 50, 60), panel)) << "empty";
  const RoundedClip continuous{v(0, 0, 200, 100), {-10, -10, -10, -10}};
  EXPECT_FALSE(clear_of_corners(v(0, 15.2f, 200, 60), continuous));
  EXPECT_TRUE(clear_of_corners(v(0, 15.3f, 200, 84.7f), continuous));

  EXPECT_EQ(clip_radii({50, 50, 50, 50}, 1, v(0, 0, 40, 30), false),
            (std::array<float, 4>{15, 15, 15, 15}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(clip_radii({nan, -3, 4, 4}, 2, v(0, 0, 40, 30), true),
            (std::array<float, 4>{-15, -0.0f, -8, -8}));
  const Vec4 cut = cut_clip(v(nan, 0, 100, nan), v(10, 10, 90, 90));
  EXPECT_EQ(cut, v(10, 10, 90, 90)) << "a NaN edge yields the other";
}

TEST(ClipState, InView) {
  const ViewLimits window{400, 300, 4};
  EXPECT_FALSE(in_view(v(10, 10, 20, 20), v(0, 50, 400, 50), window)) << "an empty clip";
  EXPECT_TRUE(in_view(v(-23, 10, -3, 20), v(0, 0, 400, 300), window)) << "within the margin";
  EXPECT_FALSE(in_view(v(-30, 10, -5, 20), v(0, 0, 400, 300), window));
  EXPECT_FALSE(in_view(v(10, 305, 20, 320), v(0, 0, 400, 1000000), window)) << "below the window";
}

TEST(FramePages, FlightGlyphPagesBecomeTheProtectMask) {
  auto glyph = [](float page) {
    Instance r;
    r.params = {0, static_cast<float>(InstanceKind::Glyph), page, 0};
    return r;
  };
  Instance box;
  box.params = {0, 0, 7, 0};
  const std::vector<Instance> records = {glyph(3), glyph(40), glyph(-2), box};
  EXPECT_EQ(flight_page_mask(records), (1u << 3) | (1u << 31) | 1u);
  EXPECT_EQ(flight_page_mask({}), 0u);
}

// What content paint notes about a frame holds for one pass: an animated
// picture's wake follows the frame it shows now, not one due in an earlier
// pass, and a pass that shows the picture still leaves none.
TEST(PaintPass, ContentNotesStartOverEachPass) {
  auto rt = test::make_runtime(320, 200);
  ImageAtlas atlas;
  rt->paint.images = &atlas;
  rt->motion.animating = 1;
  const LiveImage animated = fakes::animated_picture(4, 0.04);
  FnView view([&] {
    El picture = box("picture", 40, 40);
    picture.visual_mut().image = animated;
    return box("root", 320, 200).child(std::move(picture));
  });
  commit_for_paint(*rt, view);
  settle(*rt);
  for (int pass = 0; pass < 2; ++pass) {
    rt->paint.content.raster_flag = true;
    rt->paint.content.layout_pending = true;
    paint_frame(*rt);
    ASSERT_TRUE(rt->paint.content.image_wake) << pass;
    EXPECT_NEAR(rt->paint.content.image_wake->due, rt->motion.clock + 0.04, 1e-9) << pass;
    EXPECT_TRUE(rt->paint.content.animated_image_on_screen) << pass;
    EXPECT_FALSE(rt->paint.content.raster_flag) << pass;
    EXPECT_FALSE(rt->paint.content.layout_pending) << pass;
    test::advance(*rt, 1.0);
  }
  animated.set_pixels(4, 4, std::vector<std::uint8_t>(64, 255));  // a still now
  paint_frame(*rt);
  EXPECT_FALSE(rt->paint.content.image_wake);
  EXPECT_FALSE(rt->paint.content.animated_image_on_screen);
}

// The caret of the field being edited places the input method, over a
// target earlier in paint order, and is drawn; a password field's caret is
// drawn but places nothing, and a field not being edited has no caret. The
// target's area holds in later passes, which could otherwise copy it as
// unchanged without visiting it.
TEST(TextInputArea, TheCaretOfTheEditedFieldWins) {
  ::testing::use_private_font_folder();
  auto rt = std::make_unique<Runtime>(320, 200, 2.0f, 0, TextContext::create({}, "Inter", "Inter"));
  FnView view([] {
    return box("root", 320, 200)
        .child(box("search", 100, 20).text_input_target(3))
        .child(box("field", 200, 30).focusable(true));
  });
  commit_for_paint(*rt, view);
  settle(*rt);
  const std::uint32_t index = *node_index_of(rt->tree, id_of(*rt, "field"));
  struct Case {
    const char* what;
    bool focused;
    bool secure;
    bool caret_area;
    bool drawn;
  };
  const Case cases[] = {
      {"edited", true, false, true, true},
      {"a password field", true, true, false, true},
      {"not being edited", false, false, false, false},
  };
  for (const Case& c : cases) {
    RetainedNode& field = rt->tree.nodes[index];
    EditField edit;
    edit.display_buffer = EditBuffer("hello");
    edit.display_buffer.set_caret(5);
    edit.display_buffer.focused = c.focused;
    edit.display_buffer.secure = c.secure;
    if (!field.semantics) field.semantics = base::Rc<Semantics>::make();
    field.semantics->make_mut().edit_field = edit;
    TextSpec spec;
    spec.text = edit.display_buffer.display_text().text;
    spec.style.size = 14;
    ShapeRequest request;
    request.text = spec.text;
    request.style.font_size = 14;
    request.scale = 2;
    request.no_wrap = true;
    field.measured_text = rt->texts.text->shape(request);
    field.text = base::Rc<TextSpec>::make(std::move(spec));
    paint_frame(*rt);
    const TextInputArea& area = rt->paint.pass.text_input;
    ASSERT_TRUE(area.set) << c.what;
    const Rect& field_box = rt->paint.painted[index].rect;
    if (c.caret_area) {
      EXPECT_EQ(area.kind, 0) << c.what;
      EXPECT_FLOAT_EQ(area.area.y, field_box.y) << c.what;
      EXPECT_GT(area.area.x, field_box.x + 20) << c.what << ": after the word";
      EXPECT_FLOAT_EQ(area.area.z, 2.0f) << c.what << ": the input method's stroke";
    } else {
      EXPECT_EQ(area.kind, 3) << c.what << ": the target's area stays";
      EXPECT_EQ(area.area, (Vec4{0, 0, 100, 20})) << c.what;
    }
    const auto caret =
        std::ranges::count_if(rt->paint.display_list.instances,
                              [](const Instance& r) { return r.params.y == 0 && r.rect.z == 3; });
    EXPECT_EQ(caret, c.drawn ? 1 : 0) << c.what;
  }
}

}  // namespace
}  // namespace tarn
