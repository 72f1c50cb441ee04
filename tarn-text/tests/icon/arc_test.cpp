/*
 * Checks that an SVG elliptical arc turns into the right run of conics. The first test walks a
 * table and compares the number of conics, their weight and the end point; the second pins the
 * control points, which show the side the arc bulges to. Both read a conic's v as weight, control
 * x and y, then end x and y.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarn-text/icon/svg_path.h"

namespace tarn::icon {
namespace {

using S = PathSegment;

struct ArcCase {
  const char* name;
  float x0, y0, rx, ry, rotation;
  bool large, sweep;
  float x, y;
  size_t conics;       // 0: one line
  float segment_span;  // radians per conic
  bool whole;          // snapped to whole numbers
};

TEST(IconArcs, ConicsPerArc) {
  const float kQuarter = 1.5707964f;
  const ArcCase cases[] = {
      {"half circle", 0, 0, 10, 10, 0, false, true, 20, 0, 2, kQuarter, true},
      // Radii of 1 cannot reach from (0, 0) to (20, 0): they grow to 10.
      {"radii scaled up", 0, 0, 1, 1, 0, false, true, 20, 0, 2, kQuarter, true},
      {"almost a full turn", 10, 0, 10, 10, 0, true, true, 9.8480775f, -1.7364818f, 3,
       6.1086526f / 3, false},
      {"rotated half ellipse", 0, 0, 10, 5, 90, false, false, 0, 20, 2, kQuarter, true},
      {"sweep below the limit", 0, 0, 10, 10, 0, false, true, 0.00001f, 0, 0, 0, false},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<S> out;
    append_svg_arc(out, c.x0, c.y0, c.rx, c.ry, c.rotation, c.large, c.sweep, c.x, c.y);
    if (c.conics == 0) {
      EXPECT_EQ(out, (std::vector<S>{S::line_to(c.x, c.y)}));
      continue;
    }
    // A wrong count ends the test here, because out.back() below needs a non-empty vector.
    ASSERT_EQ(out.size(), c.conics);
    for (const S& s : out) {
      EXPECT_EQ(s.tag, S::Tag::ConicTo);
      // A conic spanning an angle t has weight cos(t / 2). A quarter turn gives about 0.7071; the
      // 350 degree case splits into three spans of about 116.7 degrees, each of weight about
      // 0.525.
      EXPECT_NEAR(s.v[0], std::cos(c.segment_span / 2), 1e-5f);
      if (c.whole) {
        for (int i = 1; i <= 4; ++i)
          EXPECT_EQ(s.v[i], std::round(s.v[i]));
      }
    }
    EXPECT_EQ(out.back().v[3], c.x);
    EXPECT_EQ(out.back().v[4], c.y);
  }
}

TEST(IconArcs, HalfCirclePoints) {
  std::vector<S> out;
  append_svg_arc(out, 0, 0, 10, 10, 0, false, true, 20, 0);
  // The weight comes from the output itself, so the comparisons below can be exact on the points.
  const float w = out[0].v[0];
  // Sweep set: clockwise on screen (y points down), over the top.
  const std::vector<S> over_the_top{S::conic_to(w, 0, -10, 10, -10),
                                    S::conic_to(w, 20, -10, 20, 0)};
  EXPECT_EQ(out, over_the_top);
  out.clear();
  append_svg_arc(out, 0, 0, 1, 1, 0, false, true, 20, 0);
  EXPECT_EQ(out, over_the_top);
  out.clear();
  append_svg_arc(out, 0, 0, 10, 10, 0, false, false, 20, 0);
  EXPECT_EQ(out, (std::vector<S>{S::conic_to(w, 0, 10, 10, 10), S::conic_to(w, 20, 10, 20, 0)}));
}

}  // namespace
}  // namespace tarn::icon
