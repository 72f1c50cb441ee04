/*
 * Checks how rotations are pushed onto a list of turns, composed with a parent's, and used to map
 * points, clips and bounds. A push returns the effective turn with an index counted from one,
 * which a nested push passes back as its parent; zero means no parent. Coordinates are y-down, and
 * rects and clips are stored as left, top, right, bottom.
 */
#include "tarn/runtime/paint/turn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarn {
namespace {

constexpr float kQuarter = std::numbers::pi_v<float> / 2;

void expect_point(Point got, Point want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
}

TEST(PushTurn, WithoutRotationTheParentsTurnPassesOn) {
  std::vector<Turn> turns;
  const EffectiveTurn none =
      push_turn(turns, 0, std::nullopt, {0, 0, 10, 10}, {5, 5}, kUnboundedClip);
  EXPECT_EQ(none.present, 0u);
  EXPECT_EQ(none.index, 0u);
  EXPECT_TRUE(turns.empty());

  const EffectiveTurn first = push_turn(turns, 0, 0.5f, {0, 0, 10, 10}, {5, 5}, kUnboundedClip);
  // With no angle, the rect, pivot and clip of this call are ignored and the list does not grow.
  const EffectiveTurn inherited =
      push_turn(turns, 1, std::nullopt, {2, 2, 4, 4}, {3, 3}, {1, 1, 2, 2});
  EXPECT_EQ(inherited.present, 1u);
  EXPECT_EQ(inherited.index, 1u);
  EXPECT_EQ(inherited.turn, first.turn);
  EXPECT_EQ(turns.size(), 1u);
}

TEST(PushTurn, ARotationAboutThePivot) {
  std::vector<Turn> turns;
  const Vec4 rect{10, 20, 50, 40};
  const Vec4 clip{0, 0, 100, 100};
  const EffectiveTurn t = push_turn(turns, 0, kQuarter, rect, {30, 30}, clip);
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(t.present, 1u);
  EXPECT_EQ(t.index, 1u);
  EXPECT_EQ(t.turn, turns[0]);
  EXPECT_EQ(t.turn.rect, rect);
  EXPECT_EQ(t.turn.clip, clip);
  EXPECT_EQ(t.turn.pivot, (Point{30, 30}));
  EXPECT_EQ(t.turn.angle, kQuarter);
  // The cosine of a float quarter turn is tiny but not exactly zero, hence the tolerance; both
  // sines round to exactly one.
  EXPECT_NEAR(t.turn.matrix.x, 0, 1e-6f);
  EXPECT_EQ(t.turn.matrix.y, -1);
  EXPECT_EQ(t.turn.matrix.z, 1);
  expect_point(turn_point(t.turn, {30, 30}), {30, 30});
  // Clockwise on a y-down screen: right of the pivot turns to below it.
  expect_point(turn_point(t.turn, {40, 30}), {30, 40});
  expect_point(turn_point(t.turn, {30, 20}), {40, 30});
}

TEST(PushTurn, NestedRotationsComposeIntoWindowCoordinates) {
  std::vector<Turn> turns;
  const EffectiveTurn outer =
      push_turn(turns, 0, kQuarter, {0, 0, 100, 100}, {0, 0}, {-50, -50, 50, 50});
  const EffectiveTurn inner =
      push_turn(turns, outer.index, kQuarter, {10, 0, 20, 10}, {10, 0}, kUnboundedClip);
  ASSERT_EQ(turns.size(), 2u);
  EXPECT_EQ(inner.index, 2u);
  // Angle and pivot stay the node's own, a quarter turn about (10, 0); only the matrix, like the
  // mapping of points, includes the parent.
  EXPECT_EQ(inner.turn.angle, kQuarter);
  EXPECT_EQ(inner.turn.pivot, (Point{10, 0}));
  // Two quarter turns: a half turn, about a pivot the outer one has moved.
  EXPECT_NEAR(inner.turn.matrix.x, -1, 1e-6f);
  EXPECT_NEAR(inner.turn.matrix.w, -1, 1e-6f);
  // A separate list with parent 0 gives the inner turn by itself. Point (20, 0) goes to (10, 10)
  // by it and on to (-10, 10) by the outer turn.
  std::vector<Turn> alone;
  const Turn local = push_turn(alone, 0, kQuarter, {10, 0, 20, 10}, {10, 0}, kUnboundedClip).turn;
  for (const Point p : {Point{10, 0}, Point{20, 0}, Point{15, 7}})
    expect_point(turn_point(inner.turn, p), turn_point(outer.turn, turn_point(local, p)));
  // An unbounded clip inside takes the outer clip.
  EXPECT_EQ(inner.turn.clip, (Vec4{-50, -50, 50, 50}));
}

TEST(IntersectClip, CarriesTheLocalClipThroughTheParent) {
  std::vector<Turn> turns;
  const Turn parent =
      push_turn(turns, 0, kQuarter, {0, 0, 100, 100}, {0, 0}, {-15, -100, 100, 100}).turn;
  // An angle of zero, unlike an empty one, still makes a turn that carries this rect and clip.
  // Parent 0 leaves the composing to the call below.
  const Turn local = push_turn(turns, 0, 0.0f, {0, 0, 10, 10}, {0, 0}, {0, 0, 20, 10}).turn;
  const Turn composed = intersect_clip(local, parent);
  // (0, 0, 20, 10) turned a quarter about the origin is (-10, 0, 0, 20),
  // inside the parent's clip.
  EXPECT_NEAR(composed.clip.x, -10, 1e-4f);
  EXPECT_NEAR(composed.clip.y, 0, 1e-4f);
  EXPECT_NEAR(composed.clip.z, 0, 1e-4f);
  EXPECT_NEAR(composed.clip.w, 20, 1e-4f);
  const Turn cut_parent =
      push_turn(turns, 0, kQuarter, {0, 0, 100, 100}, {0, 0}, {-5, 2, 100, 100}).turn;
  // A parent clip that cuts its left and top edges.
  const Turn cut = intersect_clip(local, cut_parent);
  // The larger of each pair wins: -5 over -10 and 2 over 0. They come straight from the parent's
  // clip, so they compare exactly.
  EXPECT_EQ(cut.clip.x, -5);
  EXPECT_EQ(cut.clip.y, 2);
  EXPECT_EQ(cut.rect, local.rect);
}

TEST(RotatedRectBounds, ThroughATurnsMap) {
  std::vector<Turn> turns;
  const Turn quarter =
      push_turn(turns, 0, kQuarter, {0, 0, 100, 100}, {50, 50}, kUnboundedClip).turn;
  const Vec4 b = rotated_rect_bounds(quarter, {60, 40, 80, 50});  // (x, y) to (100 - y, x)
  // Corner (60, 40) goes to (60, 60) and (80, 50) to (50, 80), so the bounds are ordered anew.
  EXPECT_NEAR(b.x, 50, 1e-4f);
  EXPECT_NEAR(b.y, 60, 1e-4f);
  EXPECT_NEAR(b.z, 60, 1e-4f);
  EXPECT_NEAR(b.w, 80, 1e-4f);
  // Corners with a NaN coordinate are left out; (10, 0) and (10, 10) remain, giving bounds of no
  // width.
  const Vec4 skipped = rotated_rect_bounds(Turn{}, {NAN, 0, 10, 10});
  EXPECT_EQ(skipped, (Vec4{10, 0, 10, 10}));
}

}  // namespace
}  // namespace tarn
