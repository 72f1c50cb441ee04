/*
 * Checks the instance records and draw entries that emit_layer_composite appends when a turned
 * layer is drawn back under a pending clip, plus the insets absolute_at sets. Each composite test
 * fills a PendingClip, emits, compares the new records through expect_composite, then has
 * expect_reset confirm that the call consumed the clip. Tests that reuse the clip's values copy it
 * first, because the emit clears it.
 */
#include "tarn/runtime/paint/layer_composite.h"

#include "tarn/runtime/paint/display_list.h"

#include <gtest/gtest.h>

#include "platform/flexgrid/style.h"
#include "tarn-layout/packed_style.h"
#include "tarn/el/el.h"

namespace tarn {
namespace {

const Vec4 kLayer{10, 20, 200, 100};
const LayerTurn kTurn{0.25f, {110, 70}};

void expect_composite(const Instance& r, const Vec4& clip, const std::array<float, 4>& radii,
                      const PendingClip& fades) {
  EXPECT_EQ(r.rect, kLayer);
  EXPECT_EQ(r.radii, Vec4{});
  EXPECT_EQ(r.fill, (Vec4{0, 0, 0, 1}));
  // The turn travels in border: 0.25, then the pivot, which is the layer's centre, 10 + 200 / 2 =
  // 110 and 20 + 100 / 2 = 70.
  EXPECT_EQ(r.border, (Vec4{0, 0.25f, 110, 70}));
  EXPECT_EQ(r.params, (Vec4{0, 8, 0, 0}));
  EXPECT_EQ(r.uv, Vec4{});
  EXPECT_EQ(r.clip, clip);
  const Vec4& w = fades.fade_widths;
  const Vec4& s = fades.fade_rect;
  UVec4 fade = pack_clip_fade({{w.x, w.y, w.z, w.w}, {s.x, s.y, s.z, s.w}}, clip);
  // The radii take over the fourth fade word, so they must be packed after the fade has filled all
  // four.
  fade.w = pack_clip_radii(clip, radii);
  EXPECT_EQ(r.fade, fade);
}

void expect_reset(const PendingClip& p) {
  EXPECT_EQ(p.clip, kUnboundedClip);
  EXPECT_EQ(p.fade_widths, Vec4{});
  EXPECT_EQ(p.fade_rect, kUnboundedClip);
  EXPECT_FALSE(p.rounded);
}

TEST(EmitLayerComposite, WithoutARoundedClipOneRecord) {
  DisplayList list;
  // A record already in the list makes the composite land at index 1, which the draw entry must
  // name.
  list.instances = {Instance{}};
  std::vector<DrawEntry> entries;
  PendingClip pending;
  pending.clip = {0, 0, 150, 90};
  pending.fade_widths = {4, 0, 0, 2};
  pending.fade_rect = {0, 0, 150, 90};
  const PendingClip before = pending;
  emit_layer_composite(list, entries, 7, 9, kLayer, kTurn, pending);
  ASSERT_EQ(list.instances.size(), 2u);
  expect_composite(list.instances[1], before.clip, {}, before);
  EXPECT_EQ(entries, (std::vector<DrawEntry>{{7, 1, 9}}));
  expect_reset(pending);
}

TEST(EmitLayerComposite, ARoundedClipInsideTheClipNarrowsIt) {
  DisplayList list;
  std::vector<DrawEntry> entries;
  PendingClip pending;
  pending.clip = {0, 0, 150, 90};
  pending.rounded = RoundedClip{{10, 10, 100, 80}, {6, 6, 6, 6}};
  emit_layer_composite(list, entries, 7, 9, kLayer, kTurn, pending);
  ASSERT_EQ(list.instances.size(), 1u);
  PendingClip fades;
  expect_composite(list.instances[0], {10, 10, 100, 80}, {6, 6, 6, 6}, fades);
  EXPECT_EQ(entries, (std::vector<DrawEntry>{{7, 0, 9}}));
  expect_reset(pending);
}

// Radii are packed against a record's own clip, so cutting the right edge from 160 to 150 would
// move the rounded corners. One record therefore keeps the pending clip and its fades, the next
// the rounded clip without fades.
TEST(EmitLayerComposite, ARoundedClipReachingOutsideTakesTwoRecords) {
  DisplayList list;
  std::vector<DrawEntry> entries;
  PendingClip pending;
  pending.clip = {0, 0, 150, 90};
  pending.fade_widths = {3, 3, 3, 3};
  pending.fade_rect = {0, 0, 150, 90};
  pending.rounded = RoundedClip{{10, 10, 160, 80}, {0, 4, 4, 0}};
  const PendingClip before = pending;
  emit_layer_composite(list, entries, 7, 9, kLayer, kTurn, pending);
  ASSERT_EQ(list.instances.size(), 2u);
  expect_composite(list.instances[0], before.clip, {}, before);
  expect_composite(list.instances[1], {10, 10, 160, 80}, {0, 4, 4, 0}, PendingClip{});
  EXPECT_EQ(entries, (std::vector<DrawEntry>{{7, 0, 9}, {7, 1, 9}}));
  expect_reset(pending);
}

TEST(AbsoluteAt, LeftAndTopInsetsInPoints) {
  const El e = El{}.absolute_at(12.5f, -3);
  const flexgrid::FullStyle full = unpack_layout_style(e.style);
  EXPECT_EQ(full.position, flexgrid::Position::Absolute);
  EXPECT_EQ(full.inset.left, flexgrid::Length::points(12.5f));
  EXPECT_EQ(full.inset.top, flexgrid::Length::points(-3));
  EXPECT_TRUE(full.inset.right.is_auto());
  EXPECT_TRUE(full.inset.bottom.is_auto());
}

}  // namespace
}  // namespace tarn
