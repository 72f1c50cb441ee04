/*
 * Paints the decorations of a single node into an empty display list and checks the instances that
 * come out: their order, geometry, colours and opacity. Other tests cover what is left beside the
 * instances: the shadow context, the cycle record that lets a pulsing box be advanced later
 * without a full pass, and video surfaces with the redraw or wake their next frame asks for.
 */
#include "tarn/runtime/paint/build/primitives/decorations.h"

#include <gtest/gtest.h>

#include <vector>

#include "tarn/runtime/paint/build/primitives/video.h"

namespace tarn {
namespace {

const Color kWhite{1, 1, 1, 1};
const Color kDecorationInk{0.2f, 0.4f, 0.6f, 1};
const Vec4 kClip{0, 0, 800, 600};

NodeDecoration card(const Vec4& rect, float radius) {
  NodeDecoration n;
  n.box = PaintBox{rect, {radius, radius, radius, radius}, kClip, {}};
  n.background = kWhite;
  return n;
}

// A bottom colour with bottom_set false stands for a live track's value, which is treated
// differently when it equals the top colour.
BorderDecoration border(float width, const Color& color, std::optional<Color> bottom = {},
                        bool bottom_set = false) {
  BorderDecoration b;
  b.width = width;
  b.color = color;
  b.bottom = bottom;
  b.bottom_set = bottom_set;
  return b;
}

Effect effect(float value, uint8_t flag, uint32_t id) {
  Effect e;
  e.value = value;
  e.flag = flag;
  e.id = id;
  return e;
}

// The kind of an instance is kept as a float in params.y, and the order of the list is the drawing
// order.
std::vector<int> kinds(const DisplayList& list) {
  std::vector<int> out;
  for (const Instance& r : list.instances)
    out.push_back(static_cast<int>(r.params.y));
  return out;
}

// The expected kinds are shadow, fill, inset shadow, border, effect and ring. The fill shrinks by
// 1 on each side, half the border, and its radius drops from 8 to 7; the inset shadow shrinks by
// the full 2. The ring grows by 2 on each side, the sum of its two style values of 1.
TEST(PaintDecorations, DrawInTheirOrderWithTheFillTuckedUnderTheBorder) {
  NodeDecoration n = card({10, 10, 60, 40}, 8);
  n.border = border(2, kDecorationInk);
  const Shadow shadows[] = {{0, 2, 4, 0, {0, 0, 0, 0.3f}, false},
                            {1, 1, 2, 0, {0, 0, 0, 0.5f}, true},
                            {0, 0, 0, 0, {0, 0, 0, 0}, true}};  // invisible: skipped
  n.shadows = shadows;
  n.effect = effect(1, 1, 9);
  n.ring = RingStyle{kDecorationInk, 1, 1};
  DisplayList list;
  PaintCycleState cycle;
  paint_decorations(list, cycle, n);
  EXPECT_EQ(kinds(list), (std::vector<int>{1, 0, 3, 0, 12, 0}));
  const Instance& fill = list.instances[1];
  // From here on the name means this instance and hides the helper function.
  const Instance& border = list.instances[3];
  EXPECT_EQ(fill.rect, (Vec4{11, 11, 58, 38})) << "pulled in by half the border";
  EXPECT_EQ(fill.radii, (Vec4{7, 7, 7, 7}));
  EXPECT_EQ(fill.border, Vec4{});
  EXPECT_EQ(border.rect, n.box.rect);
  EXPECT_EQ(border.fill, Vec4{});
  EXPECT_EQ(border.params.x, 2);
  EXPECT_EQ(list.instances[2].rect, (Vec4{12, 12, 56, 36})) << "the inset lies inside the border";
  EXPECT_EQ(list.instances[5].rect, (Vec4{8, 8, 64, 44})) << "the ring last";
}

// Black at 0.2 * 0.5 = 0.1 over white gives 0.9, and the node's opacity of 0.5 makes that 0.45 in
// the premultiplied fill. The hover layer gets no instance of its own.
TEST(PaintDecorations, HoverFoldsIntoTheBackground) {
  NodeDecoration n = card({0, 0, 20, 20}, 0);
  const StateLayer hover[] = {{{0, 0, 0, 0.2f}, 0.5f}};
  n.state_layers = hover;
  n.colors.opacity = 0.5f;
  DisplayList list;
  PaintCycleState cycle;
  paint_decorations(list, cycle, n);
  ASSERT_EQ(list.instances.size(), 1u);
  const Vec4 fill = list.instances[0].fill;
  EXPECT_FLOAT_EQ(fill.x, 0.45f);
  EXPECT_FLOAT_EQ(fill.w, 0.5f);
  EXPECT_EQ(list.instances[0].params.w, 0.5f);
}

// The alpha is applied after encoding: white stays 1 and becomes 0.5. Encoding the already
// multiplied 0.5 would give about 0.74.
TEST(PaintDecorations, AnEncodedFrameStoresWholeChannelsAsTheAlpha) {
  NodeDecoration n = card({0, 0, 20, 20}, 0);
  n.background = Color{1, 1, 1, 0.5f};
  n.colors.srgb_encode = true;
  DisplayList list;
  PaintCycleState cycle;
  paint_decorations(list, cycle, n);
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].fill, (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
}

// A set bottom colour keeps the gradient kind 4 even when both colours match; a live one that has
// reached the top colour falls back to the plain kind 0. Fill and border share one instance here,
// unlike in the first test.
TEST(PaintDecorations, ABottomColourMakesAGradientRingUnlessALiveTrackMatchesTheTop) {
  struct Case {
    const char* name;
    Color bottom;
    bool set;
    int kind;
  };
  const Case cases[] = {
      {"set", kDecorationInk, true, 4},
      {"live, other colour", kWhite, false, 4},
      {"live, the same colour", kDecorationInk, false, 0},
  };
  for (const Case& c : cases) {
    NodeDecoration n = card({0, 0, 20, 20}, 0);
    n.border = border(1, kDecorationInk, c.bottom, c.set);
    DisplayList list;
    PaintCycleState cycle;
    paint_decorations(list, cycle, n);
    ASSERT_EQ(list.instances.size(), 1u) << c.name;
    EXPECT_EQ(list.instances[0].params.y, c.kind) << c.name;
  }
}

// At opacity 0.5 separate layers would cover too much: the background at 0.5 under the gradient at
// 0.5 * 0.5 = 0.25 adds up to 0.625. Merging the background into the gradient keeps the box at
// 0.5.
TEST(PaintDecorations, AVerticalGradientCarriesAnOpaqueBackgroundAtPartOpacity) {
  for (const float a : {1.0f, 0.5f}) {
    NodeDecoration n = card({0, 0, 20, 20}, 0);
    n.vertical_gradient = std::array<Color, 2>{Color{1, 0, 0, 0.5f}, Color{0, 0, 1, 0.5f}};
    n.border = border(1, kDecorationInk);
    n.colors.opacity = a;
    DisplayList list;
    PaintCycleState cycle;
    paint_decorations(list, cycle, n);
    if (a == 1) {
      EXPECT_EQ(kinds(list), (std::vector<int>{0, 4, 0})) << "background, gradient, border";
    } else {
      EXPECT_EQ(kinds(list), (std::vector<int>{4, 0})) << "the gradient carries the background";
    }
    EXPECT_EQ(list.instances.back().fill, Vec4{}) << "no state layer: the border alone";
  }
}

// A hole is wanted where the box lets its own shadow show through, whether by its colour or by its
// opacity. A fully transparent background gets neither a hole nor bands.
TEST(PaintDecorations, ShadowsShowThroughTranslucentBoxesAndHideUnderOpaqueOnes) {
  struct Case {
    const char* name;
    float background_alpha, opacity;
    bool hole, bands;
  };
  const Case cases[] = {
      {"opaque", 1, 1, false, true},
      {"opaque at part opacity", 1, 0.9f, true, false},
      {"translucent", 0.5f, 1, true, false},
      {"transparent", 0, 1, false, false},
  };
  for (const Case& c : cases) {
    NodeDecoration n = card({0, 0, 300, 200}, 8);
    n.background.a = c.background_alpha;
    n.colors.opacity = c.opacity;
    const ShadowContext cx = node_shadow_context(n);
    EXPECT_EQ(cx.hole, c.hole) << c.name;
    EXPECT_EQ(cx.bands, c.bands) << c.name;
    EXPECT_EQ(cx.hole_radius, 8) << c.name;
  }
  NodeDecoration blurred = card({0, 0, 300, 200}, -8);
  EXPECT_EQ(node_shadow_context(blurred).hole_radius, -8) << "continuous corners";
  // An explicit hole applies even under an opaque box, and its radius replaces the corner radius.
  blurred.shadow_hole = 5.0f;
  EXPECT_TRUE(node_shadow_context(blurred).hole);
  EXPECT_EQ(node_shadow_context(blurred).hole_radius, 5);
}

// The record keeps the base colour without the node's opacity: blue at alpha 0.8 is stored as {0,
// 0, 0.8, 0.8}. The strength is the opacity divided by the loop's current sample, 0.5 / 0.5 = 1,
// so that multiplying by a later sample gives the right opacity again.
TEST(PaintDecorations, APulsingPlainBoxLeavesOneCycleRecord) {
  const auto pulsing = [] {
    NodeDecoration n = card({5, 6, 40, 30}, 4);
    n.background = Color{0, 0, 1, 0.8f};
    n.colors.opacity = 0.5f;
    n.cycle = CycleCandidate{{{0, 0.2f}, {1, 1}}, 2, 0.25f, 3, 0.5f};
    return n;
  };
  struct Case {
    const char* name;
    void (*change)(NodeDecoration&);
    size_t cycles;
  };
  const Case cases[] = {
      {"plain", [](NodeDecoration&) {}, 1},
      {"a border", [](NodeDecoration& n) { n.border = border(1, kDecorationInk); }, 0},
      {"an effect", [](NodeDecoration& n) { n.effect = Effect{}; }, 0},
      {"a keyframe too faint", [](NodeDecoration& n) { n.cycle->keyframes[0].value = 0.0005f; }, 0},
      {"a keyframe above 1", [](NodeDecoration& n) { n.cycle->keyframes[1].value = 1.5f; }, 0},
  };
  for (const Case& c : cases) {
    NodeDecoration n = pulsing();
    c.change(n);
    DisplayList list;
    // The list length equals node_first_instance below, which marks the box as the first thing
    // this node draws.
    list.instances.resize(2);  // records of earlier nodes
    PaintCycleState cycle;
    cycle.node_first_instance = 2;
    paint_decorations(list, cycle, n);
    ASSERT_EQ(cycle.cycles.size(), c.cycles) << c.name;
    if (c.cycles == 0) continue;
    const CycleRecord& r = cycle.cycles[0];
    EXPECT_EQ(r.instance, 2u);
    EXPECT_EQ(r.node, 3u);
    EXPECT_EQ(r.base_color, (Vec4{0, 0, 0.8f, 0.8f})) << "at full strength";
    EXPECT_EQ(r.rect, n.box.rect);
    EXPECT_EQ(r.strength, 1.0f) << "opacity over the loop's sample";
  }
  NodeDecoration late = pulsing();
  DisplayList list;
  PaintCycleState cycle;
  // Here the list is already past the node's first instance, so the box isn't the node's first
  // drawing and no cycle is recorded.
  list.instances.resize(1);  // the node drew something before its box
  paint_decorations(list, cycle, late);
  EXPECT_TRUE(cycle.cycles.empty());
}

// The draw index is the number of instances already in the list, so the video is placed after
// those three.
TEST(VideoEntry, SitsBetweenTheRecordsWithTheNodesClip) {
  DisplayList list;
  list.instances.resize(3);
  const ClipFade fade{{4, 0, 0, 0}, {0, 0, 800, 600}};
  push_video_entry(list, VideoEntry{{1, 2, 30, 40}, {3, 3, 3, 3}, {2, 1, 0}, 1, nullptr}, kClip,
                   fade, 0.5f);
  ASSERT_EQ(list.surfaces.size(), 1u);
  const SurfacePlacement& s = list.surfaces[0];
  EXPECT_EQ(s.draw_index, 3u);
  EXPECT_EQ(s.rect, (Vec4{1, 2, 30, 40}));
  EXPECT_EQ(s.clip, kClip);
  EXPECT_EQ(s.fade, pack_clip_fade(fade, kClip));
  EXPECT_EQ(s.opacity, 0.5f);
  EXPECT_EQ(s.fit, (std::array<uint8_t, 3>{2, 1, 0}));
}

// A pending frame due at 10.5 is 0.5 s ahead of clock 10, and at time scale 0.5 that is 0.25 of
// motion time, hence 20.25. One due at 10.001 is close enough to redraw at once. A frame that
// isn't pending asks for neither, yet still enters the signature.
TEST(VideoFrames, ALaterFrameWakesTheLoopAndOneDueNowRedraws) {
  using Kind = VideoFrameDue::Kind;
  struct Case {
    const char* name;
    VideoFrameDue due;
    uint8_t redraw;
    bool motion;
    std::optional<EarliestWake> wake;
    bool folded;
  };
  const std::vector<Case> cases = {
      {"no frame", {Kind::NoFrame, 0, 5, true}, 0, false, std::nullopt, false},
      {"no due time, pending", {Kind::Unknown, 0, 5, true}, 1, false, std::nullopt, true},
      {"no due time", {Kind::Unknown, 0, 5, false}, 0, false, std::nullopt, true},
      {"due later", {Kind::At, 10.5, 5, true}, 0, true, EarliestWake{10.5, 20.25}, true},
      {"due now", {Kind::At, 10.001, 5, true}, 1, false, std::nullopt, true},
      {"due later, not pending", {Kind::At, 10.5, 5, false}, 0, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    VideoPass pass;
    PaintCycleState cycle;
    note_video_frame(pass, cycle, c.due, 77, 10.0, 20.0, 0.5f);
    EXPECT_EQ(pass.redraw, c.redraw) << c.name;
    EXPECT_EQ(cycle.other_motion, c.motion) << c.name;
    EXPECT_EQ(pass.earliest_wake, c.wake) << c.name;
    EXPECT_EQ(pass.signature != 0, c.folded) << c.name;
  }
  VideoPass pass;
  PaintCycleState cycle;
  note_video_frame(pass, cycle, {Kind::At, 10.2, 1, true}, 77, 10.0, 20.0, 1);
  note_video_frame(pass, cycle, {Kind::At, 10.5, 2, true}, 78, 10.0, 20.0, 1);
  EXPECT_EQ(pass.earliest_wake->clock, 10.2) << "the earlier wake stays";
  const uint64_t two = pass.signature;
  VideoPass next;
  note_video_frame(next, cycle, {Kind::At, 10.2, 1, true}, 77, 10.0, 20.0, 1);
  // Differs from the first pass in the second video's frame number alone, 3 instead of 2.
  note_video_frame(next, cycle, {Kind::At, 10.5, 3, true}, 78, 10.0, 20.0, 1);
  EXPECT_NE(next.signature, two) << "another frame of one video changes the signature";
}

}  // namespace
}  // namespace tarn
