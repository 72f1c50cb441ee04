/*
 * Checks how a window chooses between redrawing a few rectangles and redrawing everything, by
 * comparing a frame's list of draw records with the one before it. A DamageState carries the
 * earlier frame from call to call, so most tests classify one scene to fill the state and then
 * judge the verdict on a second scene. That verdict holds either rectangles or the reason for a
 * whole redraw. record_damage_box is tested alone for how far one record reaches, and
 * loop_only_damage for the shorter comparison that looks at records the caller names.
 */
#include "tarn/window/host/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::window_damage {
namespace {

// The alpha of 1 matters to the loop-only tests: that route declines a clear colour below opaque.
constexpr std::array<float, 4> kDamageClear{0.05f, 0.06f, 0.08f, 1.0f};

// The kind travels in params.y as a float, and the unbounded clip leaves the box limited by the
// window alone. Tests overwrite single fields afterwards to add a blur, a turn or a clip.
Instance damage_box(float x, float y, float w, float h, float kind = 0.0f) {
  Instance r;
  r.rect = {x, y, w, h};
  r.fill = {0.2f, 0.3f, 0.4f, 1.0f};
  r.params = {0.0f, kind, 0.0f, 1.0f};
  r.clip = kUnboundedClip;
  return r;
}

// Takes a copy and shifts one colour channel, so the record differs while its box stays where it
// was.
Instance recoloured(Instance r) {
  r.fill.x += 0.25f;
  return r;
}

// Classifies `next` after `before` on a 1000 x 500 window.
DamageVerdict damage_after(const std::vector<Instance>& before, const std::vector<Instance>& next) {
  // Both calls must share this state: the first records `before`, and its own verdict is dropped
  // because a first frame has nothing to be compared with. Size, clear colour and swap chain are
  // equal in both calls, leaving the records as the sole difference.
  DamageState state;
  (void)classify_damage(state, before, 1000, 500, kDamageClear, 7, true, false);
  return classify_damage(state, next, 1000, 500, kDamageClear, 7, true, false);
}

// A whole redraw gives an empty list here, which cannot be mistaken for an unchanged frame: that
// one is expected as the single rectangle {0, 0, 1, 1}.
std::vector<DamageRect> rects_of(const DamageVerdict& verdict) {
  const auto* damage = std::get_if<Damage>(&verdict);
  return damage ? damage->rects : std::vector<DamageRect>{};
}

// Gives "damage" for a partial redraw, so one string comparison covers both kinds of verdict.
std::string_view reason_of(const DamageVerdict& verdict) {
  const auto* whole = std::get_if<Whole>(&verdict);
  return whole ? whole->reason : "damage";
}

// The tests address these records by index: 0 fills the window, 1 serves as the button, 2 is the
// one moved or swapped. Their spacing keeps the changes made to them apart.
std::vector<Instance> damage_scene() {
  return {damage_box(0, 0, 1000, 500), damage_box(10, 20, 30, 40), damage_box(200, 100, 50, 20),
          damage_box(600, 300, 40, 40)};
}

TEST(WindowDamage, AFrameIsWholeWhenNothingToCompareItWithIsKept) {
  struct Case {
    const char* name;
    std::uint32_t width;
    std::array<float, 4> clear;
    std::uint64_t swap_chain;
    bool in_place;
    bool whole_frames;
    std::string_view want;
  };
  // Ordered comparisons with a not-a-number are false, so a test of the form "differs by more
  // than" would miss this colour; it must still count as a change.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {
           Case{"the same frame", 1000, kDamageClear, 7, true, false, "damage"},
           Case{"not in place", 1000, kDamageClear, 7, false, false, kNotInPlace},
           Case{"TARN_WHOLE_FRAMES", 1000, kDamageClear, 7, true, true, kNotInPlace},
           Case{"a new size", 900, kDamageClear, 7, true, false, kNewSize},
           Case{"a new clear colour", 1000, {0, 0, 0, 1}, 7, true, false, kNewSize},
           Case{"a not-a-number colour", 1000, {nan, 0, 0, 1}, 7, true, false, kNewSize},
           Case{"a new swap chain", 1000, kDamageClear, 8, true, false, kNewSize},
       }) {
    SCOPED_TRACE(c.name);
    DamageState state;
    // An empty state reports a new size, except that forced whole frames are noticed first and
    // give their own reason.
    EXPECT_EQ(reason_of(classify_damage(state, damage_scene(), 1000, 500, kDamageClear, 7, true,
                                        c.whole_frames)),
              c.whole_frames ? kNotInPlace : kNewSize)
        << "the first frame";
    const DamageVerdict next = classify_damage(state, damage_scene(), c.width, 500, c.clear,
                                               c.swap_chain, c.in_place, c.whole_frames);
    EXPECT_EQ(reason_of(next), c.want);
    // Recording must happen even when the verdict is a whole redraw, or the next frame would again
    // have nothing to compare with.
    EXPECT_TRUE(state.has_previous) << "every frame is recorded";
    EXPECT_EQ(state.width, c.width);
  }
}

TEST(WindowDamage, ChangedRecordsGiveTheirBoxesMergedWithin16Pixels) {
  struct Case {
    const char* name;
    std::vector<Instance> next;
    std::vector<DamageRect> want;
  };
  std::vector<Instance> moved = damage_scene();
  // A moved record damages its old and its new place. With 2 px added on each side these span 198
  // to 252 and 258 to 312, a gap of 6, so they become one rectangle.
  moved[2].rect.x = 260;
  std::vector<Instance> pair = damage_scene();
  // Grown by 2 px, the boxes at 300 and 330 end at 312 and start at 328, a gap of exactly 16,
  // which still merges. Starting the second at 331 makes the gap 17 and keeps two rectangles.
  pair.push_back(damage_box(300, 400, 10, 10));
  pair.push_back(damage_box(330, 400, 10, 10));
  std::vector<Instance> apart = damage_scene();
  apart.push_back(damage_box(300, 400, 10, 10));
  apart.push_back(damage_box(331, 400, 10, 10));
  std::vector<Instance> outside = damage_scene();
  outside.push_back(damage_box(2000, 100, 10, 10));
  std::vector<Instance> empty_clip = damage_scene();
  empty_clip.push_back(damage_box(100, 100, 10, 10));
  // Left and right edge are both 100, so nothing of the record can show.
  empty_clip.back().clip = {100, 100, 100, 200};
  std::vector<Instance> scope_end = damage_scene();
  scope_end.push_back(damage_box(100, 100, 10, 10, 9.0f));
  std::vector<Instance> button = damage_scene();
  button[1] = recoloured(button[1]);
  for (const Case& c : {
           Case{"identical", damage_scene(), {{0, 0, 1, 1}}},
           Case{"a recoloured flat button", button, {{8, 18, 42, 62}}},
           Case{"a box moved within reach of itself", moved, {{198, 98, 312, 122}}},
           Case{"two new boxes 16 px apart", pair, {{298, 398, 342, 412}}},
           Case{"two new boxes 17 px apart", apart, {{298, 398, 312, 412}, {329, 398, 343, 412}}},
           Case{"a record off the window", outside, {{0, 0, 1, 1}}},
           Case{"an empty clip", empty_clip, {{0, 0, 1, 1}}},
           Case{"a scope end", scope_end, {{0, 0, 1, 1}}},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rects_of(damage_after(damage_scene(), c.next)), c.want);
  }
}

TEST(WindowDamage, FiveScatteredChangesMakeFourRectanglesTheFifthJoiningTheCheapest) {
  std::vector<Instance> next = damage_scene();
  for (const float x : {100.0f, 300.0f, 500.0f, 700.0f})
    next.push_back(damage_box(x, 400, 10, 10));
  // Its grown box starts at 728, 16 px after the one at 700 ends at 712, so the two merge by
  // distance.
  next.push_back(damage_box(730, 400, 10, 10));
  std::vector<DamageRect> got = rects_of(damage_after(damage_scene(), next));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_NE(std::ranges::find(got, DamageRect{698, 398, 742, 412}), got.end())
      << "the fifth merged into its neighbour";
  std::vector<Instance> far = damage_scene();
  for (const float x : {10.0f, 300.0f, 600.0f, 900.0f})
    far.push_back(damage_box(x, 480, 10, 10));
  // The nearest box ends at 312 and this one starts at 338. That gap of 26 is beyond the 16 px
  // reach, so it is the limit of four rectangles that has to bring the count down.
  far.push_back(damage_box(340, 480, 10, 10));
  got = rects_of(damage_after(damage_scene(), far));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_NE(std::ranges::find(got, DamageRect{598, 478, 912, 492}), got.end())
      << "the union that grows least";
}

TEST(WindowDamage, ReorderedManyChangedAndMostOfItChangedAreWhole) {
  std::vector<Instance> swapped = damage_scene();
  // Both lists hold equal records, and the order alone differs. Order decides what is painted on
  // top, so it cannot be ignored.
  std::swap(swapped[1], swapped[2]);
  EXPECT_EQ(reason_of(damage_after(damage_scene(), swapped)), kReordered);

  // Packs 1 px boxes at a 2 px pitch, 50 to a row, into the top left of the area below y = 400.
  // They cover so little that the number of changed records, 256 against 257, decides the verdict
  // and not their area.
  const auto with_new = [](int count) {
    std::vector<Instance> next = damage_scene();
    for (int i = 0; i < count; ++i)
      next.push_back(
          damage_box(static_cast<float>(i % 50) * 2.0f, 400.0f + static_cast<float>(i / 50), 1, 1));
    return next;
  };
  EXPECT_EQ(reason_of(damage_after(damage_scene(), with_new(257))), kManyChanged);
  EXPECT_EQ(reason_of(damage_after(damage_scene(), with_new(256))), "damage");

  // A box of 60 % of the 1000 x 500 window, margins included, and one just
  // past it.
  const auto covering = [](float height) {
    std::vector<Instance> next = damage_scene();
    next.push_back(damage_box(2, 2, 996, height));
    return next;
  };
  // Grown by 1 and a margin of 1: 1000 wide, height + 4 tall.
  EXPECT_EQ(reason_of(damage_after(damage_scene(), covering(296))), "damage") << "60 %";
  // 1000 x 305 is 305,000 of 500,000 pixels. The case above covers 300,000, exactly 60 %, and is
  // still redrawn in part.
  EXPECT_EQ(reason_of(damage_after(damage_scene(), covering(301))), kMostChanged) << "61 %";
}

TEST(WindowDamage, RecordBoxesGrowByTheirKindsReach) {
  struct Case {
    const char* name;
    Instance record;
    std::optional<DamageRect> want;
  };
  // A blur of 2 gives a reach of 1 + 3 * 2 = 7, and the margin of 1 makes 8: the left edge goes
  // from 100 to 92, the right from 120 to 128.
  Instance shadow = damage_box(100, 100, 20, 10, 1.0f);
  shadow.params.z = 2.0f;
  Instance glyph = damage_box(100.5f, 100.5f, 10, 10, 2.0f);
  Instance turned = damage_box(100, 100, 20, 10, 2.0f);
  // A quarter turn about the centre (110, 105) makes the 20 x 10 box 10 wide and 20 tall, 105 to
  // 115 by 95 to 115, before the margin.
  turned.params.x = static_cast<float>(M_PI / 2.0);
  Instance clipped = damage_box(100, 100, 20, 10);
  // The clip holds edges, not a size: x from 105 to 110. It is applied before the margin, so the
  // result still reaches 1 px past it, 104 to 111.
  clipped.clip = {105, 0, 110, 1000};
  Instance local_clip = damage_box(100, 100, 20, 10);
  // Narrows the box to 105 to 110 across and 100 to 110 down, again before the margin is added.
  local_clip.uv = {5, 0, -10, 10};
  for (const Case& c : {
           Case{"a shadow reaches 1 + 3 blur", shadow, DamageRect{92, 92, 128, 118}},
           Case{"a glyph does not grow", glyph, DamageRect{99, 99, 112, 112}},
           Case{"a turned glyph", turned, DamageRect{104, 94, 116, 116}},
           Case{"the clip bounds it", clipped, DamageRect{104, 98, 111, 112}},
           Case{"a local clip box", local_clip, DamageRect{104, 99, 111, 111}},
           Case{"off the frame's right", damage_box(1500, 0, 10, 10), std::nullopt},
           Case{"kind 14", damage_box(10, 10, 10, 10, 14.0f), std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(record_damage_box(c.record, 1000, 500), c.want);
  }
}

// The loop-only route over a recorded frame: only the records the cycle
// names are compared, their boxes redrawn; a frame it cannot vouch for
// takes the other route.
TEST(WindowDamage, TheLoopOnlyRouteRedrawsTheNamedRecordsThatChanged) {
  struct Case {
    const char* name;
    std::vector<Instance> next;
    std::vector<std::uint32_t> changed;
    std::array<float, 4> clear = kDamageClear;
    std::uint64_t swap_chain = 7;
    std::optional<std::vector<DamageRect>> want;
  };
  std::vector<Instance> button = damage_scene();
  button[1] = recoloured(button[1]);
  std::vector<Instance> unnamed = damage_scene();
  // Record 2 differs but the caller names only record 1, so the change goes unseen. Whoever builds
  // the list of changed indices has to name each record that may differ.
  unnamed[2] = recoloured(unnamed[2]);
  std::vector<Instance> longer = damage_scene();
  longer.push_back(damage_box(300, 400, 10, 10));
  std::vector<Instance> effect = damage_scene();
  effect[1] = recoloured(damage_box(10, 20, 30, 40, 12.0f));
  std::array<float, 4> see_through = kDamageClear;
  see_through[3] = 0.5f;
  for (const Case& c : {
           Case{"the same records", damage_scene(), {1, 3}, kDamageClear, 7, {{{0, 0, 1, 1}}}},
           Case{"a recoloured flat button", button, {1}, kDamageClear, 7, {{{7, 17, 43, 63}}}},
           Case{"a change the cycle does not name", unnamed, {1}, kDamageClear, 7,
                {{{0, 0, 1, 1}}}},
           Case{"a clear colour below opaque", button, {1}, see_through, 7, std::nullopt},
           Case{"another swap chain", button, {1}, kDamageClear, 8, std::nullopt},
           Case{"a list of another length", longer, {1}, kDamageClear, 7, std::nullopt},
           Case{"an effect among the changes", effect, {1}, kDamageClear, 7, std::nullopt},
       }) {
    SCOPED_TRACE(c.name);
    // The first frame is recorded with the case's own clear colour, so the see-through case is
    // declined for its alpha and not for a colour change. The swap chain is recorded as 7, which
    // makes 8 a mismatch.
    DamageState state;
    (void)classify_damage(state, damage_scene(), 1000, 500, c.clear, 7, true, false);
    // An empty optional means the route declines the frame. The button's rectangle is 1 px wider
    // on each side than the one classify_damage gives: {7, 17, 43, 63} against {8, 18, 42, 62}.
    EXPECT_EQ(loop_only_damage(state, c.next, c.changed, 1000, 500, c.clear, c.swap_chain),
              c.want);
  }
  // The route records what it redrew, in the list it keeps: the frame
  // after it is compared with the button as recoloured, and recorded as
  // another list.
  DamageState state;
  (void)classify_damage(state, damage_scene(), 1000, 500, kDamageClear, 7, true, false);
  const std::uint64_t list = state.list;
  ASSERT_TRUE(loop_only_damage(state, button, std::vector<std::uint32_t>{1}, 1000, 500,
                               kDamageClear, 7));
  EXPECT_EQ(state.list, list);
  EXPECT_EQ(rects_of(classify_damage(state, button, 1000, 500, kDamageClear, 7, true, false)),
            (std::vector<DamageRect>{{0, 0, 1, 1}}));
  // The ordinary route gives the list a new identity even when no record changed, whereas the
  // loop-only route above kept it.
  EXPECT_NE(state.list, list);
  EXPECT_FALSE(loop_only_damage(*std::make_unique<DamageState>(), button,
                                std::vector<std::uint32_t>{1}, 1000, 500, kDamageClear, 7))
      << "nothing recorded";
}

}  // namespace
}  // namespace tarn::window_damage
