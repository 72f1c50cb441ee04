/*
 * Checks the SVG path reader and the writer that turns points back into path text. Parsing yields
 * segments in absolute coordinates with shorthand commands expanded; on an error it returns false,
 * while the segments read so far stay in the output. A test that parses several texts into one
 * vector clears it in between.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/icon/svg_path.h"

namespace tarn::icon {
namespace {

using S = PathSegment;

struct PathCase {
  const char* d;
  bool ok;
  std::vector<S> segments;
};

TEST(PathData, Grammar) {
  // After Q5 5 10 0, T reflects (5, 5) about (10, 0) to (15, -5); with no curve before it, the
  // current point serves as control. An arc with a zero radius becomes a line, and one that ends
  // where it starts adds nothing. 1e39 fails because it exceeds the range of a float.
  const PathCase cases[] = {
      {"", true, {}},
      {"  \t\n", true, {}},
      {"M10 10 20 20", true, {S::move_to(10, 10), S::line_to(20, 20)}},
      {"m1 1 2 2", true, {S::move_to(1, 1), S::line_to(3, 3)}},
      {"M0 0L10-5", true, {S::move_to(0, 0), S::line_to(10, -5)}},
      {"M0 0 10 0 10 10z 5 5",
       false,
       {S::move_to(0, 0), S::line_to(10, 0), S::line_to(10, 10), S::close()}},
      {"L10 10", false, {}},
      {"M0,0,L1,1", true, {S::move_to(0, 0), S::line_to(1, 1)}},
      {"M0,,0", false, {}},
      {"M0 0 Q5 5 10 0 T20 0",
       true,
       {S::move_to(0, 0), S::quad_to(5, 5, 10, 0), S::quad_to(15, -5, 20, 0)}},
      {"M0 0 A0 5 0 0 1 10 0", true, {S::move_to(0, 0), S::line_to(10, 0)}},
      {"M0 0 A5 5 0 0 1 0 0", true, {S::move_to(0, 0)}},
      {"M0 0 1e", false, {S::move_to(0, 0)}},
      {"M1 2h3v4H0V1",
       true,
       {S::move_to(1, 2), S::line_to(4, 2), S::line_to(4, 6), S::line_to(0, 6), S::line_to(0, 1)}},
      {"M0 0C1 1 2 1 3 0S5 -1 6 0",
       true,
       {S::move_to(0, 0), S::cubic_to(1, 1, 2, 1, 3, 0), S::cubic_to(4, -1, 5, -1, 6, 0)}},
      {"M0 0S1 1 2 0", true, {S::move_to(0, 0), S::cubic_to(0, 0, 1, 1, 2, 0)}},
      {"M0 0T2 0", true, {S::move_to(0, 0), S::quad_to(0, 0, 2, 0)}},
      {"M1e1 .5", true, {S::move_to(10, 0.5f)}},
      {"M5. 1", true, {S::move_to(5, 1)}},
      {"M. 1", false, {}},
      {"M1e39 0", false, {}},
      {"M0 0 X", false, {S::move_to(0, 0)}},
      {"M0 0zM1 1", true, {S::move_to(0, 0), S::close(), S::move_to(1, 1)}},
      {"M0 0 A1 1 0 2 1 5 5", false, {S::move_to(0, 0)}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.d);
    std::vector<S> out;
    EXPECT_EQ(parse_path_data(c.d, out), c.ok);
    EXPECT_EQ(out, c.segments);
  }
}

TEST(PathData, NumbersAreSinglePrecisionDigitSums) {
  std::vector<S> out;
  ASSERT_TRUE(parse_path_data("M0.1 0", out));
  // The digit 1 times its place value 0.1f, compared exactly; the longer numbers below get a small
  // tolerance for rounding.
  EXPECT_EQ(out[0].v[0], 1.0f * 0.1f);
  out.clear();
  ASSERT_TRUE(parse_path_data("M123.25 -0.001", out));
  EXPECT_FLOAT_EQ(out[0].v[0], 123.25f);
  EXPECT_FLOAT_EQ(out[0].v[1], -0.001f);
}

TEST(PathData, ArcsBecomeConics) {
  // Packed flags: a1 1 0 11 8 8 is flags 1 and 1.
  std::vector<S> out;
  EXPECT_TRUE(parse_path_data("M0 0a1 1 0 11 8 8", out));
  ASSERT_GE(out.size(), 2u);
  // A half circle of radius 5 from (0, 5) to (10, 5): two quarter conics with
  // whole-number points, weight sqrt(0.5), ending exactly at the end point.
  out.clear();
  ASSERT_TRUE(parse_path_data("M0 5A5 5 0 0 1 10 5", out));
  ASSERT_EQ(out.size(), 3u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(out[i].tag, S::Tag::ConicTo);
    EXPECT_NEAR(out[i].v[0], std::sqrt(0.5f), 1e-6f);
  }
  // The expected weight is taken from the result itself, so this compares the points; the loop
  // above has checked the weight.
  EXPECT_EQ(out[1], S::conic_to(out[1].v[0], 0, 0, 5, 0));
  EXPECT_EQ(out[2], S::conic_to(out[2].v[0], 10, 0, 10, 5));
  // A full ellipse drawn as two half arcs takes two conics per half.
  out.clear();
  ASSERT_TRUE(parse_path_data("M1 8a7 3 0 1 0 14 0a7 3 0 1 0 -14 0Z", out));
  // One move, four conics and a close. Index 4 is the last conic, which must end exactly at the
  // start, (1, 8).
  EXPECT_EQ(out.size(), 6u);
  EXPECT_EQ(out[4].v[3], 1.0f);
  EXPECT_EQ(out[4].v[4], 8.0f);
}

TEST(PathData, PointsToPathDataReadsBackToTheSamePoints) {
  const Point corners[] = {{0, 0}, {4, 0}, {4, 4}};
  EXPECT_EQ(points_to_path_data(corners, false), "M0 0L4 0L4 4");
  // With true the first point is written as a line, so the text can continue an existing path.
  EXPECT_EQ(points_to_path_data(corners, true), "L0 0L4 0L4 4");
  EXPECT_EQ(points_to_path_data({}, false), "");
  const Point frac[] = {{0.1f, 12.5f}, {-3.25f, 7}};
  std::vector<PathSegment> read;
  ASSERT_TRUE(parse_path_data(points_to_path_data(frac, false), read));
  // Compared for equality, so 0.1f must come through writing and reading unchanged.
  EXPECT_EQ(read, (std::vector<PathSegment>{PathSegment::move_to(0.1f, 12.5f),
                                            PathSegment::line_to(-3.25f, 7)}));
}

}  // namespace
}  // namespace tarn::icon
