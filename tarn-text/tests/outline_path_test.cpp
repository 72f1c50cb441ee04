#include "tarn-text/outline/outline_path.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

PathElement element(PathVerb kind, std::array<PathPoint, 3> points = {}) {
  PathElement e;
  e.kind = kind;
  e.points = points;
  return e;
}

TEST(ScaledOutlinePath, Cases) {
  struct Case {
    std::vector<uint8_t> verbs;
    std::vector<float> points;
    double scale;
    std::vector<PathElement> path;
  };
  const std::vector<Case> cases = {
      {{0, 1, 4},
       {1, 2, 3, 4},
       2.0,
       {element(PathVerb::MoveTo, {{{2, 4}}}), element(PathVerb::LineTo, {{{6, 8}}}),
        element(PathVerb::Close)}},
      // A cubic verb becomes a cubic element, a quadratic verb a quadratic one.
      {{0, 2, 3},
       {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5},
       0.5,
       {element(PathVerb::MoveTo, {{{0, 0}}}),
        element(PathVerb::CubicTo, {{{0.5, 0.5}, {1, 1}, {1.5, 1.5}}}),
        element(PathVerb::QuadTo, {{{2, 2}, {2.5, 2.5}}})}},
      // A cubic with only two points left ends the path after the move.
      {{0, 2, 1}, {1, 1, 2, 2, 3, 3}, 1.0, {element(PathVerb::MoveTo, {{{1, 1}}})}},
      // A dangling x without its y is no point.
      {{0, 1}, {1, 1, 2}, 1.0, {element(PathVerb::MoveTo, {{{1, 1}}})}},
      // A verb the scaler never gives ends the path.
      {{0, 9, 1}, {1, 1, 2, 2}, 1.0, {element(PathVerb::MoveTo, {{{1, 1}}})}},
      {{}, {1, 2}, 1.0, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(scaled_outline_path({c.verbs, c.points}, c.scale), c.path) << "case " << i;
  }
}

TEST(ReverseContour, ExchangesEndsAndOrder) {
  const QuadSegment a{{0, 0}, {1, 2}, {3, 0}};
  const QuadSegment b{{3, 0}, {4, -1}, {5, 5}};
  EXPECT_EQ(reverse_contour({a}), (std::vector<QuadSegment>{{{3, 0}, {1, 2}, {0, 0}}}));
  const std::vector<QuadSegment> two{a, b};
  const std::vector<QuadSegment> reversed = reverse_contour(two);
  EXPECT_EQ(reversed,
            (std::vector<QuadSegment>{{{5, 5}, {4, -1}, {3, 0}}, {{3, 0}, {1, 2}, {0, 0}}}));
  EXPECT_EQ(reverse_contour(reversed), two);
  EXPECT_TRUE(reverse_contour({}).empty());
}

OutlineSegment segment(PathVerb kind, std::array<OutlinePoint, 3> points = {}) {
  return {kind, points};
}

TEST(CollectObliqueOutline, SlantsAndShiftsEachPoint) {
  struct Case {
    std::vector<uint8_t> verbs;
    std::vector<float> points;
    ObliqueShift shift;
    std::vector<OutlineSegment> segments;
  };
  const std::vector<Case> cases = {
      // No slant and no shift leaves the points as they are.
      {{0, 1, 4},
       {3, 4, 5, 6},
       {},
       {segment(PathVerb::MoveTo, {{{3, 4}}}), segment(PathVerb::LineTo, {{{5, 6}}}),
        segment(PathVerb::Close)}},
      // x moves by k·y + e, y by -f; scaler verb 2 is a cubic, 3 a quadratic.
      {{0, 2, 3},
       {0, 10, 1, 0, 2, 5, 3, 10, 4, 0, 5, 5},
       {0.2f, 1, 2},
       {segment(PathVerb::MoveTo, {{{3, 8}}}),
        segment(PathVerb::CubicTo, {{{2, -2}, {4, 3}, {6, 8}}}),
        segment(PathVerb::QuadTo, {{{5, -2}, {7, 3}}})}},
      // A cubic with only two points left ends the outline.
      {{0, 2}, {1, 1, 2, 2, 3, 3}, {}, {segment(PathVerb::MoveTo, {{{1, 1}}})}},
      {{}, {1, 1}, {}, {}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(collect_oblique_outline({c.verbs, c.points}, c.shift), c.segments) << "case " << i;
  }
}

TEST(ObliqueOutlineNextSegment, EndIsSticky) {
  const std::vector<uint8_t> verbs{0};
  const std::vector<float> points{0, 10};
  const outline::GlyphOutline outline{verbs, points};
  OutlineCursor cursor;
  EXPECT_EQ(oblique_outline_next_segment(outline, cursor, {0.2f, 0, 0}),
            segment(PathVerb::MoveTo, {{{2, 10}}}));
  EXPECT_EQ(oblique_outline_next_segment(outline, cursor, {}), std::nullopt);
  EXPECT_EQ(oblique_outline_next_segment(outline, cursor, {}), std::nullopt);
}

}  // namespace
}  // namespace tarn
