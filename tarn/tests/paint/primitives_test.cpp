/*
 * Checks the functions that turn boxes, borders, shadows, gradients, rings, icons and effects into
 * paint instances, along with some of the state and records a paint pass keeps. The dump tests
 * build a display list through both_frames, with the encode flag handed in, and compare it with a
 * named dump. The other tests call one function on a small box and check the numbers in the
 * instances it appends, so the order of the pushes fixes the indices they read. Most of them share
 * the clip and fade below, which paint_box and card put into their inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tarn-text/paint/tooltip.h"
#include "tarn/runtime/paint/build/primitives/box.h"
#include "tarn/runtime/paint/build/primitives/gradients.h"
#include "tarn/runtime/paint/build/primitives/icon_quad.h"
#include "tarn/runtime/paint/build/primitives/material.h"
#include "tarn/runtime/paint/build/primitives/ring.h"
#include "tarn/runtime/paint/build/primitives/shadow.h"
#include "tarn/runtime/paint/build/primitives/slots.h"
#include "tarn/runtime/paint/build/primitives/state_layer.h"
#include "tarn/runtime/paint/records/cycle_state.h"
#include "tarn/runtime/paint/records/paint_record.h"
#include "tarn/tests/paint/instance_dump.h"

namespace tarn {
namespace {

using dumps::both_frames;
using dumps::dump;
using dumps::expect_dump;

// Clips hold left, top, right and bottom edges, whereas the boxes in these tests hold x, y, width
// and height.
const Vec4 kClip{0, 0, 800, 600};
const ClipFade kFade{{4, 0, 0, 0}, {0, 0, 800, 600}};

// The fade is packed against the same clip the box carries. Expected instances must pack it the
// same way, as the record helper in the blurless shadow test does, or their fade words will
// differ.
PaintBox paint_box(const Vec4& rect, const Vec4& radii) {
  return PaintBox{rect, radii, kClip, pack_clip_fade(kFade, kClip)};
}

// Starts with neither a hole nor bands; a test switches on the one it needs. The signed radii
// equal the plain ones here, so a test of signed corners has to overwrite them.
ShadowContext card(const Vec4& rect, float radius, float opacity, bool encode) {
  return ShadowContext{.hole = false,
                       .hole_radius = radius,
                       .rect = rect,
                       .radii = {radius, radius, radius, radius},
                       .signed_radii = {radius, radius, radius, radius},
                       .scale = 1,
                       .blur_scale = 1,
                       .opacity = opacity,
                       .clip = kClip,
                       .fade = kFade,
                       .srgb_encode = encode,
                       .bands = false};
}

const Color kPrimitiveInk{0.2f, 0.4f, 0.6f, 0.8f};
const Color kShade{0, 0, 0, 0.25f};

TEST(PaintPrimitivesDump, BorderedBoxWithMixedRadii) {
  expect_dump("bordered_box", both_frames([](DisplayList& list, bool encode) {
                const PaintColors colors{0.9f, encode};
                BoxPaint paint{.fill = srgb_encode_color({1, 1, 1, 1}, colors.opacity, encode),
                               .border = srgb_encode_color(kPrimitiveInk, colors.opacity, encode),
                               .width = snap_border_width(1.5f, 2, 1),
                               .side_widths = {},
                               .bottom = std::nullopt,
                               .opacity = colors.opacity};
                push_box(list, paint_box({10.5f, 20, 120, 48}, {8, 0, 4, -12}), paint);
                // With the fill cleared, the second box has just its border to draw.
                paint.fill = Vec4{};
                push_box(list, paint_box({0, 0, 300, 200}, {6, 6, 6, 6}), paint);
              }));
}

TEST(PaintPrimitivesDump, OuterAndInsetShadows) {
  expect_dump("shadows", both_frames([](DisplayList& list, bool encode) {
                ShadowContext cx = card({40, 30, 120, 60}, 8, 0.9f, encode);
                cx.hole = true;
                push_shadow(list.instances, Shadow{0, 2, 6, 1, kShade}, std::nullopt, cx);
                push_shadow(list.instances, Shadow{0, 0, 0, 2, kShade}, kPrimitiveInk, cx);
                push_inset_shadow(list.instances, Shadow{1, 1, 3, 0, kPrimitiveInk, true}, cx,
                                  {2, 2, 2, 2});
              }));
}

TEST(PaintPrimitivesDump, BandedLargeShadow) {
  expect_dump("banded_shadow", both_frames([](DisplayList& list, bool encode) {
                ShadowContext cx = card({50, 40, 300, 200}, 8, 1, encode);
                cx.bands = true;
                push_shadow(list.instances, Shadow{0, 4, 12, 0, kShade}, std::nullopt, cx);
              }));
}

TEST(PaintPrimitivesDump, LinearAndRadialGradients) {
  const ColorStop stops[] = {{0, {1, 0, 0, 1}}, {0.4f, kPrimitiveInk}, {1, {0, 0, 1, 0.5f}}};
  expect_dump(
      "gradients", both_frames([&](DisplayList& list, bool encode) {
        const PaintColors colors{1, encode};
        const PaintBox box = paint_box({20, 20, 200, 100}, {10, 10, 10, 10});
        push_vertical_gradient(list, box, kPrimitiveInk, {1, 1, 1, 1}, std::nullopt, colors);
        push_stop_gradient(list, box, StopGradient{.linear = true, .angle = 0.7f}, stops, 1,
                           colors);
        push_stop_gradient(list, box,
                           StopGradient{.linear = false,
                                        .center_x = 0.25f,
                                        .center_y = 0.5f,
                                        .radius_x = 60,
                                        .radius_y = 30},
                           stops, 2, colors);
      }));
}

TEST(PaintPrimitivesDump, DashedBorder) {
  expect_dump("dashed_border", both_frames([](DisplayList& list, bool encode) {
                const PaintColors colors{1, encode};
                list.instances.push_back(dashed_border_record(
                    paint_box({10, 10, 100, 60}, {4, 4, 4, 4}), snap_border_width(1, 2, 1),
                    DashPattern{4, 2, 1}, kPrimitiveInk, Color{0, 0, 0, 1}, 2, colors));
              }));
}

// The third shadow parameter is sigma, half the blur times the blur scale: blur 10 gives 10 at
// scale 2 and 5 at scale 1, while blur 0.5 would give 0.25 and is raised to 0.5. Without blur, a
// spread of 4 becomes a ring 4 wide around a box grown by 4 on each side, and a bare offset
// becomes a plain filled box. Asking for a hole sends even a blurless shadow down the gaussian
// path, at the 0.5 floor.
TEST(PushShadow, BlurlessShadowsAreRingsOrBoxesAndBlurredOnesKeepASigmaFloor) {
  struct Case {
    const char* name;
    Shadow shadow;
    float scale;
    bool hole;
    std::vector<Instance> expected;
  };
  const ShadowContext base = card({10, 20, 100, 40}, 0, 1, false);
  const Vec4 black = srgb_encode_color(kShade, 1, false);
  // Fills in the clip and packed fade that the card context leads to, so a case spells out just
  // the geometry and colours. uv stays zero unless the case has a hole, where it gives the card's
  // place relative to the shadow: an offset of (3, 5) puts it at (-3, -5).
  const auto record = [&](Vec4 rect, Vec4 fill, Vec4 border, Vec4 params, Vec4 uv = {}) {
    Instance r;
    r.rect = rect;
    r.fill = fill;
    r.border = border;
    r.params = params;
    r.uv = uv;
    r.clip = kClip;
    r.fade = pack_clip_fade(kFade, kClip);
    return r;
  };
  const Case cases[] = {
      {"nothing without offset, blur or spread", {0, 0, 0, 0, kShade}, 1, false, {}},
      {"a ring of the spread",
       {0, 0, 0, 4, kShade},
       1,
       false,
       {record({6, 16, 108, 48}, {}, black, {4, 0, 0, 1})}},
      {"an offset box",
       {3, 5, 0, 0, kShade},
       1,
       false,
       {record({13, 25, 100, 40}, black, {}, {0, 0, 0, 1})}},
      {"an offset blurless shadow with a hole is gaussian",
       {3, 5, 0, 0, kShade},
       1,
       true,
       {record({13, 25, 100, 40}, black, {}, {0, 1, 0.5f, 1}, {-3, -5, 100, 40})}},
      {"blur 10 at scale 2",
       {0, 0, 10, 0, kShade},
       2,
       false,
       {record({10, 20, 100, 40}, black, {}, {0, 1, 10, 1})}},
      {"blur 10 at scale 1",
       {0, 0, 10, 0, kShade},
       1,
       false,
       {record({10, 20, 100, 40}, black, {}, {0, 1, 5, 1})}},
      {"blur 0.5 floors at 0.5",
       {0, 0, 0.5f, 0, kShade},
       1,
       false,
       {record({10, 20, 100, 40}, black, {}, {0, 1, 0.5f, 1})}},
  };
  for (const Case& c : cases) {
    ShadowContext cx = base;
    cx.blur_scale = c.scale;
    cx.hole = c.hole;
    std::vector<Instance> list;
    push_shadow(list, c.shadow, std::nullopt, cx);
    EXPECT_EQ(dump(list), dump(c.expected)) << c.name;
  }
}

TEST(PushShadow, AnOpaqueCardSplitsItsShadowAndATranslucentOneCutsAHole) {
  ShadowContext cx = card({0, 0, 300, 200}, 8, 1, false);
  cx.bands = true;
  std::vector<Instance> list;
  // Blur 12 makes sigma 6, so the shadow reaches 3 * 6 + 1 = 19 past its box. Seen from the shadow
  // box, 4 lower than the card, the card spans y -4 to 196; drawn in by 9 that is 5 to 187, the
  // middle the four bands leave out.
  push_shadow(list, Shadow{0, 4, 12, 0, kShade}, std::nullopt, cx);
  ASSERT_EQ(list.size(), 4u);
  // Inside (9, 5) to (291, 187) of the shadow box, grown by 3 sigma + 1.
  EXPECT_EQ(list[0].uv, (Vec4{-19, -19, -319, 5}));
  // A band's uv holds its left, top, right and bottom edges with the right one negated, so this
  // band runs from x -19 to 9.
  EXPECT_EQ(list[1].uv, (Vec4{-19, 5, -9, 187}));
  EXPECT_EQ(list[2].uv, (Vec4{291, 5, -319, 187}));
  EXPECT_EQ(list[3].uv, (Vec4{-19, 187, -319, 219}));

  cx = card({0, 0, 300, 200}, 8, 0.9f, false);
  cx.hole = true;
  list.clear();
  push_shadow(list, Shadow{0, 4, 12, 0, kShade}, std::nullopt, cx);
  ASSERT_EQ(list.size(), 1u);
  // In the hole form uv is the card's x, y, width and height seen from the shadow box. Its third
  // number is positive, unlike a band's.
  EXPECT_EQ(list[0].uv, (Vec4{0, -4, 300, 200}));
  EXPECT_EQ(list[0].radii.w, 8);
  EXPECT_FLOAT_EQ(list[0].fill.w, 0.25f * 0.9f);
}

// A border of 2 moves each side in, so the box of 100 by 50 becomes 96 by 46. The radii shrink by
// the same 2 but keep their sign: -8 becomes -6, and 1 stops at 0 instead of turning negative. A
// blur of zero stays zero here, without the floor of 0.5 that outer shadows get.
TEST(PushShadow, InsetShadowLiesInsideTheBorder) {
  std::vector<Instance> list;
  ShadowContext cx = card({10, 10, 100, 50}, 8, 1, false);
  cx.signed_radii = Vec4{8, -8, 1, 8};
  push_inset_shadow(list, Shadow{1, 2, 0, 3, kShade, true}, cx, {2, 2, 2, 2});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].rect, (Vec4{12, 12, 96, 46}));
  EXPECT_EQ(list[0].radii, (Vec4{6, -6, 0, 6}));
  EXPECT_EQ(list[0].params, (Vec4{3, 3, 0, 1}));  // a hard inset edge
  EXPECT_EQ(list[0].uv, (Vec4{1, 2, 0, 0}));
}

// The choice between bands and a hole follows from the bubble itself: marked opaque and at full
// opacity it splits into four bands, at half opacity it becomes one instance with a hole. That
// opacity also scales the shadow's alpha, 0.5 * 0.5 = 0.25.
TEST(PushShadow, TooltipBubblesCastTheirShadowsThroughIt) {
  BoxShadow bubble{.slot = {0, 4, 12, 0, {0, 0, 0, 0.5f}, TooltipShadowKind::Shadow},
                   .rect = {0, 0, 300, 200},
                   .radii = {8, 8, 8, 8},
                   .opaque = true};
  std::vector<Instance> list;
  push_box_shadow(list, bubble);
  EXPECT_EQ(list.size(), 4u);
  bubble.opacity = 0.5f;
  list.clear();
  push_box_shadow(list, bubble);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].uv, (Vec4{0, -4, 300, 200}));
  EXPECT_EQ(list[0].fill, (Vec4{0, 0, 0, 0.25f}));
}

TEST(PushEffectSlot, TranslucentSlotsTakeALayerOfTheirOwn) {
  const Effect effect{.value = 3, .params = {1, 2, 3, 4}, .flag = 1, .id = 0x00050007u};
  const PaintBox box = paint_box({10, 10, 40, 40}, {4, 4, 4, 4});
  DisplayList list;
  // Two instances already in the list make the returned index tell a position in the whole list
  // from a count of what was pushed.
  list.instances.resize(2);
  PushedEffectSlot slot = push_effect_slot(list, effect, box, 2, 1);
  EXPECT_FALSE(slot.layer);
  EXPECT_EQ(slot.index, 2u);
  ASSERT_EQ(list.instances.size(), 3u);
  // The id is split into its 16 bit halves: 0x00050007 gives 7 from the low half and 5 from the
  // high one.
  EXPECT_EQ(list.instances[2].border, (Vec4{7, 5, 0, 0}));
  EXPECT_EQ(list.instances[2].params, (Vec4{1, 12, 6, 2}));
  EXPECT_EQ(list.instances[2].uv, (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(list.instances[2].clip, kClip);

  // At half opacity three instances are pushed: 3 opens the layer, 4 is the slot and 5 closes the
  // layer. The returned index has to name the slot, not the opening instance.
  slot = push_effect_slot(list, effect, box, 2, 0.5f);
  EXPECT_TRUE(slot.layer);
  EXPECT_EQ(slot.index, 4u);
  ASSERT_EQ(list.instances.size(), 6u);
  EXPECT_EQ(list.instances[3].params, (Vec4{0, 8, 0, 0}));
  EXPECT_EQ(list.instances[3].fill, (Vec4{0, 0, 0, 0.5f}));
  EXPECT_EQ(list.instances[3].radii, Vec4{});
  EXPECT_EQ(list.instances[3].clip, kClip);
  // The opening instance already carries the clip and the opacity, so the slot inside the layer is
  // left unclipped and unfaded.
  EXPECT_EQ(list.instances[4].clip, kUnboundedClip);
  EXPECT_EQ(list.instances[4].fade, UVec4{});
  Instance end;
  end.params.y = 9;
  EXPECT_EQ(list.instances[5], end);
}

// A rounded clip that lies within the plain clip replaces it in the instance, with its corner
// radii packed into the last fade word. One that reaches outside is cut to the plain clip, left
// edge -10 becoming 0, and its radii are dropped, leaving that word zero.
TEST(PushBackdropBlur, RoundedClipInsideThePlainClipTravelsInTheRecord) {
  const BackdropBox box{{10, 10, 100, 40}, {30, 4, 4, 4}, true};
  DisplayList list;
  const RoundedClip inside{{20, 20, 100, 50}, {6, 6, 6, 6}};
  EXPECT_EQ(push_backdrop_blur(list, 8, box, kClip, {}, inside, 2, 0.5f), -20);
  ASSERT_EQ(list.instances.size(), 1u);
  const Instance& r = list.instances[0];
  // The box's true flag comes out as negated radii. The radius of 30 is carried over whole,
  // although it exceeds half the height of 40.
  EXPECT_EQ(r.radii, (Vec4{-30, -4, -4, -4}));
  EXPECT_EQ(r.params, (Vec4{16, 13, 0, 2}));
  EXPECT_EQ(r.fill, (Vec4{0, 0, 0, 0.5f}));
  EXPECT_EQ(r.clip, inside.rect);
  EXPECT_EQ(r.fade.w, pack_clip_radii(inside.rect, inside.radii));

  const RoundedClip reaching_out{{-10, 20, 100, 50}, {6, 6, 6, 6}};
  push_backdrop_blur(list, 8, box, kClip, {}, reaching_out, 1, 1);
  EXPECT_EQ(list.instances[1].clip, (Vec4{0, 20, 100, 50}));
  EXPECT_EQ(list.instances[1].fade.w, 0u);
}

// Three stops make two segments. The inner boundary at 0.3 is written as 2.3 both where the first
// segment ends and where the second starts, while the outer end stays a plain 1. For a box 100
// high the gradient moves by 0.01 a pixel, which is why a box without height needs guarding
// against a division by zero.
TEST(StopGradient, SegmentsShareOpenBoundariesAndLinearGeometryNeverDividesByZero) {
  const ColorStop stops[] = {{0, kPrimitiveInk}, {0.3f, kPrimitiveInk}, {1, kPrimitiveInk}};
  DisplayList list;
  push_stop_gradient(list, paint_box({0, 0, 200, 100}, {}), StopGradient{}, stops, 1, {});
  ASSERT_EQ(list.instances.size(), 2u);
  EXPECT_EQ(list.instances[0].uv, (Vec4{0, -0.01f, 0, 0}));
  EXPECT_FLOAT_EQ(list.instances[0].params.w, 2.3f);
  EXPECT_FLOAT_EQ(list.instances[1].params.x, 2.3f);
  EXPECT_FLOAT_EQ(list.instances[1].params.w, 1);

  list.instances.clear();
  push_stop_gradient(list, paint_box({0, 0, 0, 0}, {}), StopGradient{}, stops, 1, {});
  for (const Instance& r : list.instances)
    EXPECT_TRUE(std::isfinite(r.uv.y));
  // A single stop bounds no segment, so nothing is drawn.
  const ColorStop one[] = {{0, kPrimitiveInk}};
  list.instances.clear();
  push_stop_gradient(list, paint_box({0, 0, 10, 10}, {}), StopGradient{}, one, 1, {});
  EXPECT_TRUE(list.instances.empty());
}

// Both end colours are laid over the white background first and scaled by the opacity after. Black
// at 0.5 over white gives 0.5, then 0.25 at half opacity; the clear end leaves white, which
// becomes 0.5. Without a background, ends that are clear or nearly so push nothing.
TEST(VerticalGradient, CarriesTheBackgroundUnderItAtPartOpacity) {
  DisplayList list;
  push_vertical_gradient(list, paint_box({0, 0, 10, 10}, {}), {0, 0, 0, 0.5f}, {0, 0, 0, 0},
                         Vec4{1, 1, 1, 1}, {0.5f, false});
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].fill, (Vec4{0.25f, 0.25f, 0.25f, 0.5f}));
  EXPECT_EQ(list.instances[0].uv, (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
  list.instances.clear();
  push_vertical_gradient(list, paint_box({0, 0, 10, 10}, {}), {0, 0, 0, 0.0004f}, {0, 0, 0, 0},
                         std::nullopt, {});
  EXPECT_TRUE(list.instances.empty());
}

// The slack of 1/64 is 0.015625, so 1.984375 and 1.99 count as 2 while 1.98 falls to 1. A positive
// width under one pixel still gives 1. Snapping comes before the paint scale: 1 at scale 1.5 snaps
// to 1 and then doubles to 2, where multiplying first would give 3. NaN passes through, so callers
// have to deal with it.
TEST(SnapBorderWidth, WholePixelsWithASixtyFourthOfSlack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float width, scale, paint_scale, pixels;
  } cases[] = {
      {0.4f, 1, 1, 1}, {1.98f, 1, 1, 1}, {1.99f, 1, 1, 2}, {2 - 1.0f / 64, 1, 1, 2},
      {0, 1, 1, 0},    {1.5f, 2, 1, 3},  {1, 1.5f, 2, 2},  {-0.4f, 1, 1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(snap_border_width(c.width, c.scale, c.paint_scale), c.pixels) << c.width;
  }
  EXPECT_TRUE(std::isnan(snap_border_width(nan, 1, 1)));
}

TEST(PaintPrimitivesDump, FocusRing) {
  expect_dump("focus_ring", both_frames([](DisplayList& list, bool encode) {
                const PaintColors colors{0.8f, encode};
                const PaintBox button = paint_box({30, 40, 90, 32}, {6, 0, -6, 6});
                push_ring(list, button, RingStyle{kPrimitiveInk, 2, 2}, 1, 1, colors);
                push_ring(list, button, RingStyle{{0.1f, 0.5f, 0.9f, 1}, 3, 0}, 1.5f, 1, colors);
              }));
}

// Width 2 and offset 2 push the ring out by 4 on each side, so 50 by 20 at (10, 10) becomes 58 by
// 28 at (6, 6). Rounded corners grow by the same 4 with their sign kept, and a square corner stays
// square.
TEST(PushRing, GrowsTheBoxByWidthAndOffsetAndDrawsNothingInvisible) {
  const PaintBox box = paint_box({10, 10, 50, 20}, {6, 0, -6, 6});
  DisplayList list;
  push_ring(list, box, RingStyle{kPrimitiveInk, 2, 2}, 1, 1, {});
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].rect, (Vec4{6, 6, 58, 28}));
  EXPECT_EQ(list.instances[0].radii, (Vec4{10, 0, -10, 10}));
  EXPECT_EQ(list.instances[0].params, (Vec4{2, 0, 0, 1}));
  EXPECT_EQ(list.instances[0].fill, Vec4{});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN compares false with everything, so a check for a width of zero or less would let it
  // through; it must be turned down along with the zero and negative widths.
  for (const RingStyle& nothing :
       {RingStyle{{0, 0, 0, 0}, 3, 0}, RingStyle{kPrimitiveInk, 0, 2},
        RingStyle{kPrimitiveInk, -1, 0}, RingStyle{kPrimitiveInk, nan, 0}}) {
    push_ring(list, box, nothing, 1, 1, {});
  }
  EXPECT_EQ(list.instances.size(), 1u);
}

TEST(PushIconQuad, OnTheGridTexelForTexelElseFilteredWithAMargin) {
  GlyphQuad slot;
  slot.width = slot.height = 16;
  slot.atlas_x = 33;
  // atlas_y counts rows through pages of 2048, so this slot starts at row 65 of page 2.
  slot.atlas_y = 2 * 2048 + 65;
  IconPlacement exact;
  exact.x = 10;
  exact.y = 20.001f;
  exact.size = 16;
  exact.tint = Color{1, 1, 1, 1};
  DisplayList list;
  std::vector<FilteredSlot> filtered;
  push_icon_quad(list, slot, exact, {}, &filtered);
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].rect, (Vec4{10, 20, 16, 16}));
  EXPECT_EQ(list.instances[0].uv, (Vec4{33, 65, 0, 0}));
  EXPECT_EQ(list.instances[0].params, (Vec4{0, 2, 2, 1}));
  EXPECT_TRUE(filtered.empty());

  // Off the grid or resized, the quad takes a margin of one texel on each side. Drawing 16 texels
  // at size 24 makes a texel 1.5 pixels, so the quad starts at 10.25 - 1.5 = 8.75 and is 24 + 3 =
  // 27 wide, reading 18 texels from (32, 64). The slot is also noted in the filtered list, with
  // its page.
  IconPlacement moved = exact;
  moved.x = 10.25f;
  moved.size = 24;
  push_icon_quad(list, slot, moved, {}, &filtered);
  ASSERT_EQ(list.instances.size(), 2u);
  EXPECT_EQ(list.instances[1].rect, (Vec4{8.75f, 18.501f, 27, 27}));
  EXPECT_EQ(list.instances[1].uv, (Vec4{32, 64, 18, 18}));
  EXPECT_EQ(filtered, (std::vector<FilteredSlot>{{32, 64, 2}}));

  // A turn alone is enough for the filtered path, even at whole pixels and the slot's own size.
  // The list of filtered slots may be null.
  IconPlacement turned = exact;
  turned.angle = 0.5f;
  push_icon_quad(list, slot, turned, {}, nullptr);
  EXPECT_EQ(list.instances[2].uv.z, 18);
  EXPECT_EQ(list.instances[2].params.x, 0.5f);
}

// The fields are given values first, so that the reset has something to clear. It also raises the
// paint counter by one and takes the commit stamp it is passed.
TEST(PaintCycleState, ResetStartsAPassAndKeepsTheCheckList) {
  PaintCycleState state;
  CycleRecord cycle;
  cycle.keyframes = {{0, 1}, {1, 0.5f}};
  cycle.instance = 3;
  state.push_cycle(cycle);
  state.node = 4;
  state.refusal = "a loop of another kind";
  state.other_motion = true;
  state.check_list.resize(2);
  state.reset(7);
  EXPECT_EQ(state.paint_counter, 1u);
  EXPECT_EQ(state.commit_stamp, 7u);
  EXPECT_TRUE(state.cycles.empty());
  EXPECT_FALSE(state.node.has_value());
  EXPECT_FALSE(state.refusal.has_value());
  EXPECT_FALSE(state.other_motion);
  EXPECT_EQ(state.check_list.size(), 2u);
}

// A root offset of 12 becomes -12 in both the origin and the offset, so content moves up by it.
TEST(PaintRecord, RootStartsUnclippedAtFullOpacityBelowTheRootOffset) {
  const PaintRecord root = root_paint_record(12);
  EXPECT_EQ(root.clip.current.clip, kUnboundedClip);
  EXPECT_EQ(root.clip.visible.fade_starts, kUnboundedClip);
  EXPECT_FALSE(root.clip.rounded.has_value());
  EXPECT_EQ(root.opacity, (std::array<float, 2>{1, 1}));
  EXPECT_EQ(root.scale, 1);
  EXPECT_EQ(root.origin_y, -12);
  EXPECT_EQ(root.offset_y, -12);
  EXPECT_TRUE(std::isinf(root.layer_limit));
}

// A layer's alpha is its colour's alpha times its amount: 0.2 at half hover darkens white to 0.9.
// Layers apply in list order, so full hover gives 0.8 and the red press over it gives 0.8 * 0.5 +
// 0.5 = 0.9 in red and 0.4 elsewhere. The box's opacity scales the finished colour, alpha
// included.
TEST(StateLayers, HoverAndPressFoldIntoTheBoxColour) {
  const Vec4 white = srgb_encode_color({1, 1, 1, 1}, 1, false);
  struct Case {
    const char* name;
    std::vector<StateLayer> layers;
    float opacity;
    Vec4 fill;
  } cases[] = {
      {"no layer", {}, 1, {1, 1, 1, 1}},
      {"half hover", {{{0, 0, 0, 0.2f}, 0.5f}}, 1, {0.9f, 0.9f, 0.9f, 1}},
      {"half hover at half opacity", {{{0, 0, 0, 0.2f}, 0.5f}}, 0.5f, {0.45f, 0.45f, 0.45f, 0.5f}},
      {"press over hover", {{{0, 0, 0, 0.2f}, 1}, {{1, 0, 0, 0.5f}, 1}}, 1, {0.9f, 0.4f, 0.4f, 1}},
  };
  for (const Case& c : cases) {
    const Vec4 fill = box_color(compose_state_layers(c.layers, false), white, c.opacity);
    EXPECT_NEAR(fill.x, c.fill.x, 1e-6) << c.name;
    EXPECT_NEAR(fill.y, c.fill.y, 1e-6) << c.name;
    EXPECT_NEAR(fill.z, c.fill.z, 1e-6) << c.name;
    EXPECT_NEAR(fill.w, c.fill.w, 1e-6) << c.name;
  }
}

// Fill and border are pushed separately so that inset shadows can go between them. Under an opaque
// rounded border 2 wide the fill moves in by 1 on each side, which puts its edge beneath the ring,
// and its radii shrink by 1 with their sign kept.
TEST(PushBox, UnderInsetShadowsTheFillTucksUnderAnOpaqueRoundedBorder) {
  const PaintBox rounded = paint_box({10, 10, 300, 200}, {8, 0, -8, 8});
  BoxPaint paint{.fill = {1, 1, 1, 1},
                 .border = {0, 0, 0, 1},
                 .width = 2,
                 .side_widths = {},
                 .bottom = std::nullopt,
                 .opacity = 1};
  DisplayList list;
  push_box_fill(list, rounded, paint);
  push_box_border(list, rounded, paint);
  ASSERT_EQ(list.instances.size(), 5u);  // the ring in four bands
  EXPECT_EQ(list.instances[0].rect, (Vec4{11, 11, 298, 198}));
  EXPECT_EQ(list.instances[0].radii, (Vec4{7, 0, -7, 7}));
  EXPECT_EQ(list.instances[0].border, Vec4{});
  // The bands share the whole box as their rect; the part each covers is in uv, where a negative
  // third number marks it as it does for shadow bands.
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(list.instances[i].rect, rounded.rect);
    EXPECT_EQ(list.instances[i].fill, Vec4{});
    EXPECT_LT(list.instances[i].uv.z, 0);
  }

  struct Case {
    const char* name;
    PaintBox box;
    Vec4 border;
    // In these cases the fill keeps the full box. A translucent border, for one, lets the fill
    // show through it, so a fill drawn in would change the colour under its outer part.
    Vec4 side_widths;
  } whole[] = {
      {"square corners", paint_box({10, 10, 200, 100}, {}), {0, 0, 0, 1}, {}},
      {"translucent border", rounded, {0, 0, 0, 0.5f}, {}},
      {"per-side widths", rounded, {0, 0, 0, 1}, {2, 1, 2, 1}},
  };
  for (const Case& c : whole) {
    BoxPaint p = paint;
    p.border = c.border;
    p.side_widths = c.side_widths;
    list.instances.clear();
    push_box_fill(list, c.box, p);
    ASSERT_EQ(list.instances.size(), 1u) << c.name;
    EXPECT_EQ(list.instances[0].rect, c.box.rect) << c.name;
  }
  // Widths that differ by side travel in uv, which the bands would otherwise use, so this border
  // is a single instance.
  paint.side_widths = Vec4{2, 1, 2, 1};
  list.instances.clear();
  push_box_border(list, rounded, paint);
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].uv, paint.side_widths);
}

// The radius of 8 comes back as 5, half the box's height of 10. The nearly invisible box is turned
// down while there is still room and takes no place, so three more fit before the list is full at
// four and node 6 is refused.
TEST(MaterialRegions, AFrameListsFourVisibleBoxesWithTheirCornerRadius) {
  std::vector<MaterialRegion> regions;
  EXPECT_EQ(push_material_region(regions, 1, {0, 0, 40, 10}, {8, 2, 0, 0}, true, 1, 0), 5);
  EXPECT_EQ(regions[0], (MaterialRegion{0, 0, 40, 10, 1, 5, 1, 0, 1}));
  EXPECT_EQ(push_material_region(regions, 2, {0, 0, 40, 40}, {8, 2, 0, 0}, false, 0.0005f, 1),
            std::nullopt);
  for (uint64_t node = 3; node < 6; ++node) {
    EXPECT_EQ(push_material_region(regions, node, {0, 0, 40, 40}, {}, false, 0.5f, 1), 0);
  }
  EXPECT_EQ(push_material_region(regions, 6, {0, 0, 40, 40}, {}, false, 1, 1), std::nullopt);
  EXPECT_EQ(regions.size(), kMaxMaterialRegions);
}

}  // namespace
}  // namespace tarn
