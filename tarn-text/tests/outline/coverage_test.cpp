#include "tarn-text/outline/coverage.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "tarn-text/outline/build.h"

namespace tarn {
namespace {

PathElement move_to(double x, double y) {
  return {PathVerb::MoveTo, {{{x, y}}}};
}
PathElement line_to(double x, double y) {
  return {PathVerb::LineTo, {{{x, y}}}};
}
PathElement quad_to(double cx, double cy, double x, double y) {
  return {PathVerb::QuadTo, {{{cx, cy}, {x, y}}}};
}
PathElement close_path() {
  return {PathVerb::Close, {}};
}

// A record appended at index 1 of an array, as the store lays it out.
std::vector<OutlineTexel> stored(const std::vector<PathElement>& path) {
  std::optional<OutlineRecord> r = build_outline_record_from_path(path, 1, 0);
  EXPECT_TRUE(r);
  std::vector<OutlineTexel> texels(1);
  for (OutlineTexel t : r->texels)
    texels.push_back(t);
  const uint32_t bands = texels[1].words[1];
  for (uint32_t i = 0; i <= bands; ++i)
    texels[1 + i].words[0] += 1;
  return texels;
}

std::vector<PathElement> rectangle_path(double x0, double y0, double x1, double y1,
                                        bool clockwise) {
  if (clockwise)
    return {move_to(x0, y0), line_to(x0, y1), line_to(x1, y1), line_to(x1, y0), close_path()};
  return {move_to(x0, y0), line_to(x1, y0), line_to(x1, y1), line_to(x0, y1), close_path()};
}

float box(const std::vector<OutlineTexel>& t, float x, float y, float hw = 0.5f, float r = 0,
          float scale = 1) {
  return outline_coverage(t, 1, 0, {x, y}, scale, r, hw);
}

TEST(OutlineCoverage, BoxesAgainstARectangle) {
  struct Case {
    float x, y, hw;
    float coverage;
  };
  const std::vector<Case> cases = {
      {5, 5, 0.5f, 1},                                   // inside
      {20, 5, 0.5f, 0},                                  // right of it
      {-3, 5, 0.5f, 0},                                  // left of it
      {5, 12, 0.5f, 0},                                  // above
      {10, 5, 0.5f, 0.5f},                               // centred on the right side
      {0, 5, 0.5f, 0.5f},                                // on the left side
      {5, 10, 0.5f, 0.5f},                               // on the top
      {10, 10, 0.5f, 0.25f},                             // on a corner
      {9.75f, 5, 0.5f, 0.75f}, {5, 5, 8, 100.0f / 256},  // a large box around the whole square
  };
  for (const bool clockwise : {false, true}) {
    const auto t = stored(rectangle_path(0, 0, 10, 10, clockwise));
    for (const Case& c : cases)
      EXPECT_NEAR(box(t, c.x, c.y, c.hw), c.coverage, 1e-6) << c.x << "," << c.y;
  }
}

// Scale and dilation: r grows the square by r left and right and 2r up.
TEST(OutlineCoverage, ScaleAndDilation) {
  const auto t = stored(rectangle_path(0, 0, 10, 10, false));
  EXPECT_NEAR(box(t, 19, 19, 0.5f, 0, 2), 1, 1e-6);
  EXPECT_NEAR(box(t, 20, 20, 0.5f, 0, 2), 0.25f, 1e-6);
  EXPECT_NEAR(box(t, 20.5f, 5, 0.5f, 0, 2), 0, 1e-6);
  EXPECT_NEAR(box(t, 10.5f, 5, 0.5f, 1), 1, 1e-6);
  EXPECT_NEAR(box(t, -1.0f, 5, 0.5f, 1), 0.5f, 1e-6);
  EXPECT_NEAR(box(t, 5, 12.0f, 0.5f, 1), 0.5f, 1e-6);
  EXPECT_NEAR(box(t, 5, 0, 0.5f, 1), 0.5f, 1e-6);  // the bottom stays
}

// Boxes over curves against a fine sampling of the same shapes: a dome
// (pieces running left) and a bowl (pieces running right).
TEST(OutlineCoverage, CurvedEdgesMatchSampledArea) {
  struct Shape {
    std::vector<PathElement> path;
    bool (*inside)(double x, double y);
    float y_from, y_to;
  };
  const std::vector<Shape> shapes = {
      // x = 10(1 − s), y = 32s(1 − s) over a flat base.
      {{move_to(0, 0), line_to(10, 0), quad_to(5, 16, 0, 0), close_path()},
       [](double x, double y) {
         const double s = 1 - x / 10;
         return x >= 0 && x <= 10 && y >= 0 && y <= 32 * s * (1 - s);
       },
       0.5f,
       9},
      // x = 10s, y = −32s(1 − s) under a flat top.
      {{move_to(10, 0), line_to(0, 0), quad_to(5, -16, 10, 0), close_path()},
       [](double x, double y) {
         const double s = x / 10;
         return x >= 0 && x <= 10 && y <= 0 && y >= -32 * s * (1 - s);
       },
       -8.5f,
       0},
  };
  for (Shape shape : shapes) {
    // Far-away teeth make enough pieces for several bands.
    for (int i = 0; i < 6; ++i) {
      const auto r = rectangle_path(30 + 3 * i, -9, 31 + 3 * i, 9, false);
      shape.path.insert(shape.path.end(), r.begin(), r.end());
    }
    const auto t = stored(shape.path);
    ASSERT_GT(t[1].words[1], 1u);
    for (float cy = shape.y_from; cy < shape.y_to; cy += 0.61f) {
      for (float cx = -0.5f; cx < 11; cx += 0.73f) {
        int hits = 0;
        constexpr int kN = 200;
        for (int i = 0; i < kN; ++i) {
          for (int j = 0; j < kN; ++j)
            hits += shape.inside(cx - 0.5 + (i + 0.5) / kN, cy - 0.5 + (j + 0.5) / kN) ? 1 : 0;
        }
        EXPECT_NEAR(box(t, cx, cy), hits / double(kN * kN), 0.01) << cx << "," << cy;
      }
    }
  }
}

// A piece listed in two bands counts once across their boundary.
TEST(OutlineCoverage, BandsJoinWithoutSeams) {
  std::vector<PathElement> many;
  for (int i = 0; i < 8; ++i) {
    const auto r = rectangle_path(i * 3, 0, i * 3 + 2, 40 + i, false);
    many.insert(many.end(), r.begin(), r.end());
  }
  const auto t = stored(many);
  ASSERT_GT(t[1].words[1], 1u);
  for (float y = 0.5f; y < 39.5f; y += 0.37f) {
    EXPECT_NEAR(box(t, 1, y), 1, 1e-5) << y;
    EXPECT_NEAR(box(t, 2, y), 0.5f, 1e-5) << y;
    EXPECT_NEAR(box(t, 2.5f, y), 0, 1e-5) << y;
  }
}

TEST(OutlineCoverage, DamagedRecordsReadAsEmpty) {
  const auto t = stored(rectangle_path(0, 0, 10, 10, false));
  EXPECT_EQ(outline_coverage(t, 5000, 0, {5, 5}, 1, 0, 0.5f), 0);
  EXPECT_EQ(outline_coverage({}, 1, 0, {5, 5}, 1, 0, 0.5f), 0);
  std::vector<OutlineTexel> cut(t.begin(), t.begin() + 3);
  EXPECT_GE(outline_coverage(cut, 1, 0, {5, 5}, 1, 0, 0.5f), 0);
  // Counts far past the array's end: nothing to walk there.
  std::vector<OutlineTexel> huge{
      {}, {{2, 0xFFFFFFFF, 0, std::bit_cast<uint32_t>(1.0f)}}, {{3, 0xFFFFFFFF, 0, 0}}};
  EXPECT_EQ(outline_coverage(huge, 1, 0, {5, 5}, 1, 0, 0.5f), 0);
}

TEST(HintTransform, PiecewiseMap) {
  const HintTransform h{0, 1, 5, 6, 7, 7.5, 10, 11, 1.25, 0.75, 0.5};
  struct Case {
    double y, mapped;
  };
  for (const Case c : {Case{0.5, 0.5}, Case{1, 1}, Case{5, 6}, Case{3, 3.5}, Case{6, 6.75},
                       Case{7, 7.5}, Case{10, 10.5}, Case{12, 12}}) {
    EXPECT_DOUBLE_EQ(h.apply(c.y), c.mapped) << c.y;
    EXPECT_FLOAT_EQ(h.apply(static_cast<float>(c.y)), static_cast<float>(c.mapped)) << c.y;
  }
}

// A hint moves pieces vertically: with the top mapped from 10 to 11, a box
// at 10.5 is inside.
TEST(OutlineCoverage, HintMovesPieces) {
  auto t = stored(rectangle_path(0, 0, 10, 10, false));
  const uint32_t hint = static_cast<uint32_t>(t.size());
  auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
  // lo 0, x 5 → 5, middle 5 → 5, cap 10 → 11 (shift 1), above: slope 1.
  t.push_back({{bits(0), bits(0), bits(5), bits(5)}});
  t.push_back({{bits(5), bits(6), bits(10), bits(11)}});
  t.push_back({{bits(1), bits(1), bits(1), 0}});
  EXPECT_NEAR(outline_coverage(t, 1, hint, {5, 10.5f}, 1, 0, 0.5f), 1, 1e-6);
  EXPECT_NEAR(outline_coverage(t, 1, 0, {5, 10.5f}, 1, 0, 0.5f), 0, 1e-6);
}

}  // namespace
}  // namespace tarn
