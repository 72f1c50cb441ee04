#include "tarn/runtime/paint/pixel_snap.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

constexpr std::array<float, 2> kNoOrigin{0.0f, 0.0f};

SnapEdges x_span(float x0, float x1) {
  return {x0, 0.0f, x1, 10.0f};
}

TEST(PixelSnap, SpanRule) {
  struct Case {
    float x0, x1, origin;
    float placed0, placed1;
  };
  const std::vector<Case> cases = {
      {10.3f, 20.6f, 0.0f, 10.0f, 21.0f},
      {10.296875f, 20.59375f, 0.5f, 11.0f, 21.0f},  // local 9.796875 and 20.09375
      {10.0f, 10.4f, 0.0f, 10.0f, 10.4f},           // under half a pixel: as it is
      {10.0f, 10.5f, 0.0f, 10.0f, 11.0f},
      {10.2f, 10.7f, 0.0f, 10.0f, 11.0f},
      {3.0f, 3.45f, 0.0f, 3.0f, 3.45f},
  };
  for (const Case& c : cases) {
    PixelSnapState state;
    const SnapRecord r = snap_rect(state, 1, x_span(c.x0, c.x1), {c.origin, 0.0f}, nullptr);
    EXPECT_EQ(r.rect[0], c.placed0) << c.x0 << " " << c.x1;
    EXPECT_EQ(r.rect[2], c.placed1) << c.x0 << " " << c.x1;
    EXPECT_EQ(r.valid, 1u);
  }
}

TEST(PixelSnap, SymmetricResizeKeepsTheCentre) {
  PixelSnapState state;
  // Width 11 about x = 15, shrinking to 9 in steps of a fifth of a pixel.
  SnapRecord previous = snap_rect(state, 1, x_span(9.5f, 20.5f), kNoOrigin, nullptr);
  EXPECT_EQ(previous.rect[0], 10.0f);
  EXPECT_EQ(previous.rect[2], 21.0f);
  for (int step = 1; step <= 10; ++step) {
    const float half = 5.5f - 0.1f * step;
    previous = snap_rect(state, 1, x_span(15.0f - half, 15.0f + half), kNoOrigin, &previous);
    const float left = previous.rect[0] - 10.0f;
    const float right = 21.0f - previous.rect[2];
    EXPECT_EQ(left, right) << "both edges move by the same pixels at step " << step;
  }
  EXPECT_EQ(previous.rect[0], 11.0f);
  EXPECT_EQ(previous.rect[2], 20.0f);
}

TEST(PixelSnap, StrengthByClosenessToRest) {
  struct Case {
    float distance;
    float expected_x0;
  };
  // The resting edge 10.3 snaps to 10; the painted edge lies `distance` right of rest.
  const std::vector<Case> cases = {
      {0.05f, 10.0f}, {0.5f, 10.8f - 0.8f * (1.0f - 0.5f) / 0.9375f}, {1.0f, 11.3f}, {2.0f, 12.3f}};
  for (const Case& c : cases) {
    PixelSnapState state;
    state.begin_frame(0.0, {100.0f, 100.0f});
    const SnapRects rects{{10.3f + c.distance, 0.0f, 20.6f + c.distance, 10.0f},
                          {10.3f, 0.0f, 20.6f, 10.0f}};
    const SnapRecord r = pixel_snap_rect(state, 1, {}, rects, kNoOrigin, 0, 1.0f, nullptr);
    EXPECT_NEAR(r.rect[0], c.expected_x0, 1e-4) << c.distance;
  }
}

TEST(PixelSnap, SnapFadesInOverATenthOfASecondAfterMotionStops) {
  PixelSnapState state;
  const auto frame = [&](double t, float x, bool instant = false) {
    state.begin_frame(t, {100.0f, 100.0f});
    // Held far from its resting place, so the rest pull does not snap it.
    const SnapRects rects{x_span(x, x + 10.0f), x_span(x + 50.0f, x + 60.0f)};
    const std::uint64_t m = state.track_motion(7, rects, kNoOrigin, instant);
    return pixel_snap_rect(state, 7, {}, rects, kNoOrigin, m, 1.0f, nullptr).rect[0];
  };
  EXPECT_EQ(frame(0.0, 10.3f), 10.0f) << "a new element is snapped fully at once";
  EXPECT_FALSE(state.still_settling());
  EXPECT_FLOAT_EQ(frame(0.016, 20.3f), 20.3f) << "moving: unsnapped";
  EXPECT_TRUE(state.still_settling());
  const float x_mid = frame(0.066, 20.3f);  // halfway through the fade: smoothstep(0.5) = 0.5
  EXPECT_NEAR(x_mid, 20.15f, 1e-4);
  EXPECT_TRUE(state.still_settling());
  EXPECT_EQ(frame(0.116, 20.3f), 20.0f) << "0.1 s after the last move";
  EXPECT_FALSE(state.still_settling());

  EXPECT_FLOAT_EQ(frame(0.2, 30.3f), 30.3f);
  EXPECT_EQ(frame(0.21, 30.3f, true), 30.0f) << "an instant snap skips the fade";
}

TEST(PixelSnap, EntriesExpireAfter120Frames) {
  PixelSnapState state;
  state.begin_frame(0.0, {});
  state.track_motion(3, {x_span(0, 5), x_span(0, 5)}, kNoOrigin, false);
  for (int i = 0; i < 119; ++i)
    state.begin_frame(0.0, {});
  EXPECT_EQ(state.motion_entries(), 1u) << "119 frames untouched";
  state.begin_frame(0.0, {});
  EXPECT_EQ(state.motion_entries(), 0u);
}

TEST(PixelSnap, TravelLandsOnTheSnappedFarEnd) {
  PixelSnapState state;
  const SnapEdges reference{0.0f, 0.0f, 10.0f, 10.0f};
  SnapRecord last;
  // The rectangle ends at x 40.3..50.6; each frame it is `a` from there.
  for (float a : {20.0f, 10.0f, 5.0f, 0.0f}) {
    const TravelSnap travel{1, {a, 0.0f, a, 0.0f}, reference, 1.0f};
    last = snap_rect_with_travel(state, 9, travel, {40.3f + a, 0.0f, 50.6f + a, 10.0f}, kNoOrigin,
                                 nullptr);
  }
  EXPECT_EQ(last.rect[0], 40.0f);
  EXPECT_EQ(last.rect[2], 51.0f);
  EXPECT_EQ(state.travel_entries(), 1u);
}

}  // namespace
}  // namespace tarn
