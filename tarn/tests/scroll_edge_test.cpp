/*
 * Checks how a scroll offset becomes the painted one. paint_vertical_offset takes the offset
 * separately from the stored entry.y and leaves the painted value, direction and follow flag in
 * the ScrollState, so a call can depend on the one before it. That is why the hold tests reuse an
 * entry.
 */
#include "tarn/runtime/paint/scroll_edge.h"

#include <gtest/gtest.h>

#include "tarn/runtime/scroll/scroll_state.h"

namespace tarn {
namespace {

TEST(ScrollContainerPaint, OffsetsSnapToTheFineGrid) {
  // At scale 1.5 the results lie on steps of 1/96: 10.004 * 96 = 960.38 gives 960, 10.01 * 96 =
  // 960.96 gives 961, and a negative half rounds away from zero.
  EXPECT_EQ(snap_to_fine_grid(10.004f, 1.5f), 10.0f);
  EXPECT_EQ(snap_to_fine_grid(10.01f, 1.5f), 961.0f / 96.0f);
  EXPECT_EQ(snap_to_fine_grid(-0.5f / 96.0f, 1.5f), -1.0f / 96.0f);

  ScrollState entry;
  entry.y = 10.004;
  EXPECT_EQ(paint_vertical_offset(entry, entry.y, std::nullopt, 1.5f), 10.0f);
  EXPECT_EQ(entry.painted_y, 10.0f);
  EXPECT_EQ(entry.paint_snap.tag, PaintSnap::Tag::Normal);
  EXPECT_EQ(entry.paint_snap.direction, 1);
  EXPECT_FALSE(entry.paint_snap.follow);
}

TEST(ScrollContainerPaint, AtBottomWithinHalfAPoint) {
  struct Case {
    double y;
    std::optional<double> bottom;
    std::uint8_t at_bottom;
  };
  const Case cases[] = {{99.6, 100.0, 1}, {99.4, 100.0, 0}, {100.0, std::nullopt, 0}};
  for (const Case& c : cases) {
    ScrollState entry;
    paint_vertical_offset(entry, c.y, c.bottom, 1.0f);
    EXPECT_EQ(entry.at_bottom, c.at_bottom) << c.y;
  }
}

TEST(ScrollContainerPaint, AReversingFollowScrollHoldsItsOffset) {
  ScrollState entry;
  entry.follow_mode = FollowMode::FollowsEnd;
  const float s = 1.0f;
  const auto paint = [&](double y) {
    entry.y = y;
    return paint_vertical_offset(entry, y, std::nullopt, s);
  };
  EXPECT_EQ(paint(10.0), 10.0f);
  EXPECT_TRUE(entry.paint_snap.follow);
  // At scale 1 the step is 1/64: 10.02 * 64 = 641.28 gives 641, or 10.015625.
  EXPECT_EQ(paint(10.02), 10.015625f);
  EXPECT_EQ(entry.paint_snap.direction, 1);
  // Alone, 10.003 would snap back to 10.0. The stored 9.0 is not reached yet, so the following
  // entry keeps its last painted offset.
  entry.y = 9.0;
  EXPECT_EQ(paint_vertical_offset(entry, 10.003, std::nullopt, s), 10.015625f);
  EXPECT_EQ(entry.paint_snap.tag, PaintSnap::Tag::Holding);
  EXPECT_EQ(entry.painted_y, 10.015625f);

  ScrollState plain;
  plain.y = 10.02;
  paint_vertical_offset(plain, 10.02, std::nullopt, s);
  plain.y = 10.0;
  EXPECT_EQ(paint_vertical_offset(plain, 10.003, std::nullopt, s), 10.0f);
  EXPECT_EQ(plain.paint_snap.tag, PaintSnap::Tag::Normal);
  EXPECT_EQ(plain.paint_snap.direction, -1);
}

TEST(ScrollContainerPaint, AStoredOffsetReachedEndsTheHold) {
  ScrollState entry;
  entry.follow_mode = FollowMode::FollowsEnd;
  entry.y = 10.02;
  paint_vertical_offset(entry, 10.02, std::nullopt, 1.0f);
  // The same one-step reversal, but the stored and requested offsets are now equal, so it is
  // painted.
  entry.y = 10.0;
  EXPECT_EQ(paint_vertical_offset(entry, 10.0, std::nullopt, 1.0f), 10.0f);
  EXPECT_EQ(entry.paint_snap.tag, PaintSnap::Tag::Normal);
}

}  // namespace
}  // namespace tarn
