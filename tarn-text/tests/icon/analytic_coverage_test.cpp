#include <gtest/gtest.h>

#include <optional>

#include "base/fx_hash.h"
#include "tarn-text/icon/analytic_coverage/edge.h"
#include "tarn-text/icon/analytic_coverage/rasterize.h"
#include "tarn-text/icon/area.h"
#include "tarn-text/icon/svg_path.h"
#include "tarn-text/tests/icon/cairo_reference.h"

namespace tarn::icon {
namespace {

using testing::cairo_fill;
using testing::compare_masks;
using testing::path_from_data;

std::vector<uint8_t> fill(const Path& path, bool even_odd, int w, int h) {
  std::vector<uint8_t> out(static_cast<size_t>(w) * h, 7);
  analytic_coverage::rasterize_path(path, even_odd ? FillRule::EvenOdd : FillRule::NonZero,
                                    static_cast<uint32_t>(w), h, out);
  return out;
}

// A mask pinned bit for bit: the sum of its values and their running hash.
void expect_mask_pinned(const std::vector<uint8_t>& mask, uint64_t sum, uint64_t hash) {
  uint64_t actual_sum = 0, actual_hash = 0;
  for (uint8_t v : mask) {
    actual_sum += v;
    actual_hash = base::fx_add(actual_hash, v);
  }
  EXPECT_EQ(actual_sum, sum);
  EXPECT_EQ(actual_hash, hash);
}

std::vector<analytic_coverage::CoverageEdge> edges_of(const Path& path) {
  std::vector<analytic_coverage::CoverageEdge> list;
  analytic_coverage::collect_edges(path, list);
  return list;
}

// The analytic rasteriser agrees with cairo's coverage of the same outlines.
// It snaps edge ends to quarter pixels in y (cairo samples 15 rows per
// pixel), which shifts a shallow edge by up to a quarter pixel where it ends:
// curves are followed by chords between such snapped points. A pixel may
// differ by up to 64 levels, the mean difference stays below 6 levels and
// the total coverage within 5 percent.
constexpr int kMaxPixelDiff = 64;
constexpr double kMaxMeanDiff = 6.0;
constexpr double kMaxAreaError = 0.05;
struct FillCase {
  const char* name;
  const char* d;
  float scale;
  bool even_odd;
  int size;
};

TEST(AnalyticCoverageRasterizer, MatchesCairoCoverage) {
  const FillCase cases[] = {
      {"square", "M2 2H14V14H2Z", 1, false, 16},
      {"offset square", "M2.3 2.6H13.7V13.1H2.3Z", 1, false, 16},
      {"triangle", "M5.4 3.4 12.6 8 5.4 12.6Z", 1, false, 16},
      {"triangle 48", "M5.4 3.4 12.6 8 5.4 12.6Z", 3, false, 48},
      {"concave arrow", "M2 8 8 2 14 8H10V14H6V8Z", 1, false, 16},
      {"star non-zero", "M8 1 10 15 1 5H15L6 15Z", 1, false, 16},
      {"star even-odd", "M8 1 10 15 1 5H15L6 15Z", 1, true, 16},
      {"bow tie", "M2 2 14 14V2L2 14Z", 1, false, 16},
      {"two squares non-zero", "M2 2H10V10H2ZM6 6H14V14H6Z", 1, false, 16},
      {"two squares even-odd", "M2 2H10V10H2ZM6 6H14V14H6Z", 1, true, 16},
      {"ring even-odd", "M8 1A7 7 0 1 0 8 15A7 7 0 1 0 8 1ZM8 4A4 4 0 1 1 8 12A4 4 0 1 1 8 4Z", 1,
       true, 16},
      {"circle arcs", "M1 8a7 7 0 1 0 14 0a7 7 0 1 0 -14 0Z", 1, false, 16},
      {"circle arcs 64", "M1 8a7 7 0 1 0 14 0a7 7 0 1 0 -14 0Z", 4, false, 64},
      {"quadratic", "M2 14Q8 -4 14 14Z", 1, false, 16},
      {"cubic s-curve", "M2 2C14 2 2 14 14 14L14 2Z", 1, false, 16},
      {"cubic 40", "M1 1C16 1 -1 16 15 15L1 15Z", 2.5, false, 40},
      {"thin sliver", "M1 7H15V7.5H1Z", 1, false, 16},
      {"partly outside", "M-4 -4H10V10H-4Z", 1, false, 16},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Path path = path_from_data(c.d, c.scale);
    const auto ours = fill(path, c.even_odd, c.size, c.size);
    const auto ref = cairo_fill(path, c.even_odd, c.size, c.size);
    const auto diff = compare_masks(ours, ref);
    EXPECT_LE(diff.max, kMaxPixelDiff);
    EXPECT_LE(diff.mean, kMaxMeanDiff);
    EXPECT_NEAR(diff.area_ratio, 1.0, kMaxAreaError);
  }
}

TEST(AnalyticCoverageRasterizer, ExactAreas) {
  // Whole-pixel rectangle: 255 inside, 0 outside.
  auto rect = fill(path_from_data("M2 3H6V7H2Z"), false, 8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 2 && x < 6 && y >= 3 && y < 7;
      EXPECT_EQ(rect[y * 8 + x], in ? 255 : 0) << x << "," << y;
    }
  }
  // A vertical edge at x = 3.5 half-covers column 3.
  auto half = fill(path_from_data("M3.5 1H6V5H3.5Z"), false, 8, 8);
  EXPECT_EQ(half[2 * 8 + 3], 128);
  EXPECT_EQ(half[2 * 8 + 4], 255);
  // An edge beginning at y = 2.25: quarter, quarter and half bands saturate.
  auto bands = fill(path_from_data("M1 2.25 L6 2.25 L6 6 L1 6Z"), false, 8, 8);
  EXPECT_EQ(bands[3 * 8 + 3], 255);
  EXPECT_EQ(bands[2 * 8 + 3], 192);
}

TEST(AnalyticCoverageRasterizer, RulesAndLimits) {
  // Overlap of two squares drawn the same way.
  const Path two = path_from_data("M0 0H6V6H0ZM3 3H9V9H3Z");
  EXPECT_EQ(fill(two, false, 10, 10)[4 * 10 + 4], 255);
  EXPECT_EQ(fill(two, true, 10, 10)[4 * 10 + 4], 0);
  // Horizontal segments only: nothing.
  for (uint8_t v : fill(path_from_data("M1 1H8M1 4H9"), false, 10, 10))
    EXPECT_EQ(v, 0);
  // Over the mask limits nothing is drawn, even inside the output.
  for (uint8_t v : fill(path_from_data("M0 0H4V2049H0Z"), false, 8, 8))
    EXPECT_EQ(v, 0);
  for (uint8_t v : fill(path_from_data("M0 0H1025V1025H0Z"), false, 8, 8))
    EXPECT_EQ(v, 0);
  // Wholly outside.
  for (uint8_t v : fill(path_from_data("M20 20H30V30H20Z"), false, 8, 8))
    EXPECT_EQ(v, 0);
  // Non-finite points give well-defined coverage.
  Path nan = path_from_data("M0 0H4V4H0Z");
  nan.points[1].x = std::nanf("");
  fill(nan, false, 8, 8);
}

TEST(AnalyticCoverageRasterizer, SnapsOnlyLargeMasks) {
  // A 40-pixel shape snaps 1..7 to 0 and 248..254 to 255; a 16-pixel one does not.
  const Path small = path_from_data("M0.01 0H15.99V16H0.01Z");
  auto s = fill(small, false, 16, 16);
  EXPECT_GT(s[0], 240);
  EXPECT_LT(s[0], 255);
  const Path large = path_from_data("M0.01 0H39.99V40H0.01Z");
  auto l = fill(large, false, 40, 40);
  EXPECT_EQ(l[0], 255);
}

// The masks as the rasteriser has always filled them, pinned bit for bit by
// their coverage total and a hash of their bytes, so that reworking the edge
// list, the walk or the spans for speed cannot move a single pixel. The
// cases reach each route: curves of both kinds and conics, both fill rules,
// masks past the exact-coverage size, rows longer than 63 pixels, shapes past
// every side of the output, shallow edges, crossings and quarter-pixel bands.
TEST(AnalyticCoverageRasterizer, MasksStayBitForBit) {
  struct Pinned {
    const char* name;
    const char* d;
    float scale;
    bool even_odd;
    int width, height;
    uint64_t sum, hash;
  };
  const Pinned cases[] = {
      {"curves, non-zero",
       "M8 1C12 1 15 4 15 8S12 15 8 15 1 12 1 8 4 1 8 1ZM8 4Q11 4 11 8T8 12 5 8 8 4Z", 1, false, 16,
       16, 39205, 0xc8316047603222d2},
      {"curves, even-odd",
       "M8 1C12 1 15 4 15 8S12 15 8 15 1 12 1 8 4 1 8 1ZM8 4Q11 4 11 8T8 12 5 8 8 4Z", 1, true, 16,
       16, 29257, 0x71f1ac1011ce63ed},
      {"star 32, non-zero", "M8 1 10 15 1 5H15L6 15Z", 2, false, 32, 32, 64445, 0x2face29853658393},
      {"star 32, even-odd", "M8 1 10 15 1 5H15L6 15Z", 2, true, 32, 32, 49347, 0xf8e55272a8a687b2},
      {"arc ring 48", "M8 1A7 7 0 1 0 8 15A7 7 0 1 0 8 1ZM8 4A4 4 0 1 1 8 12A4 4 0 1 1 8 4Z", 3,
       true, 48, 48, 235558, 0xd173d3281b166ba5},
      {"snapped circle 64", "M1 8a7 7 0 1 0 14 0a7 7 0 1 0 -14 0Z", 4, false, 64, 64, 625436,
       0x6c452507527f65da},
      {"rows over 63 pixels", "M1 1 100 20 60 90Z", 1, false, 128, 100, 980488, 0xa9ac16186baed65a},
      // Long rows reuse one buffer: what earlier rows left must not show.
      {"long rows after long rows", "M0 10 127 40 0 70Z", 1, true, 128, 80, 971473,
       0x862541a66bace190},
      {"circle of long rows", "M1 50a49 49 0 1 0 98 0a49 49 0 1 0 -98 0Z", 1, false, 100, 100,
       1921890, 0x0fab596557008267},
      {"past every side", "M-6 -3 20 4 9 22Z", 1, false, 16, 16, 52731, 0x52aabf6ae72511a6},
      {"output smaller than the shape", "M1 1H15L8 15Z", 1, false, 10, 12, 17522,
       0x1ad1a1776450d41a},
      {"shallow sliver", "M0 5 30 5.3 30 5.6 0 5.4Z", 1, false, 32, 32, 2894, 0x2225f6ef9759dc98},
      {"zigzag crossings", "M0 0 16 2 0 4 16 6 0 8 16 10 0 12 16 14 0 16Z", 1, false, 16, 16, 32592,
       0x266c34badfd4eff1},
      {"cubic s-curve 40", "M1 1C16 1 -1 16 15 15L1 15Z", 2.5, false, 40, 40, 145424,
       0x8e25d9169864d3ad},
      {"two pixels", "M0.3 0.4 1.7 0.2 1.2 1.9Z", 1, false, 2, 2, 302, 0xa6efad2eb88da120},
      {"quarter bands", "M1.1 2.25 6.3 2.4 5.8 6.85 1 6Z", 1, false, 8, 8, 5149,
       0x769a87d4d0c5ff51},
  };
  for (const Pinned& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mask = fill(path_from_data(c.d, c.scale), c.even_odd, c.width, c.height);
    expect_mask_pinned(mask, c.sum, c.hash);
  }
}

// Shapes that no convex route takes go through scan conversion of the placed
// outline; their masks are pinned bit for bit the same way, under fractional
// offsets, rotation, strokes, conics and a shape reaching past the mask.
TEST(AnalyticCoverageRasterizer, ScanConvertedShapesStayBitForBit) {
  struct Pinned {
    const char* name;
    const char* d;
    Matrix m;
    std::optional<StrokeStyle> stroke;
    bool even_odd;
    uint32_t n;
    uint64_t sum, hash;
  };
  const Pinned cases[] = {
      {"star",
       "M8 1 10 15 1 5H15L6 15Z",
       {2, 0, 0, 2, 0.3f, 0.6f},
       std::nullopt,
       false,
       32,
       64452,
       0x4c99ab9e4b992f92},
      {"star even-odd",
       "M8 1 10 15 1 5H15L6 15Z",
       {2, 0, 0, 2, 0, 0},
       std::nullopt,
       true,
       32,
       49347,
       0xf8e55272a8a687b2},
      {"rotated arrow",
       "M2 8 8 2 14 8H10V14H6V8Z",
       {1.7552f, 0.9589f, -0.9589f, 1.7552f, 12.4f, -2.7f},
       std::nullopt,
       false,
       32,
       61332,
       0xb6aa48a791c6d9e3},
      {"arc ring",
       "M8 1A7 7 0 1 0 8 15A7 7 0 1 0 8 1ZM8 4A4 4 0 1 1 8 12A4 4 0 1 1 8 4Z",
       {3, 0, 0, 3, 0, 0},
       std::nullopt,
       true,
       48,
       235561,
       0x7cb935a19b640864},
      {"stroked zigzag",
       "M2 2L14 8L2 14",
       {2, 0, 0, 2, 0, 0},
       StrokeStyle{2.5f, 4, LineCap::Round, LineJoin::Round},
       false,
       32,
       72124,
       0x4148cc1177dd9f56},
      {"stroked curve",
       "M2 12C2 2 14 2 14 12",
       {1, 0, 0, 1, 0.5f, 0.25f},
       StrokeStyle{1.5f, 4, LineCap::Butt, LineJoin::Miter},
       false,
       16,
       8018,
       0x59a0614cb6940eb6},
      {"past the mask",
       "M8 1 10 15 1 5H15L6 15Z",
       {3, 0, 0, 3, -9.5f, 4.2f},
       std::nullopt,
       false,
       32,
       96816,
       0x1b763562e2066c21},
      {"large star",
       "M8 1 10 15 1 5H15L6 15Z",
       {12, 0, 0, 12, 0, 0},
       std::nullopt,
       false,
       192,
       2320234,
       0x9aa8e2bfb24109e6},
  };
  for (const Pinned& c : cases) {
    SCOPED_TRACE(c.name);
    const DrawShape shape = ShapePath{parse_icon_path_attr(c.d)};
    std::vector<uint8_t> mask(static_cast<size_t>(c.n) * c.n, 9);
    fill_path_area(shape, c.stroke ? &*c.stroke : nullptr, c.even_odd, c.m, 0, 0, c.n, mask);
    expect_mask_pinned(mask, c.sum, c.hash);
  }
}

TEST(CoverageEdges, LinesAndCurves) {
  std::vector<analytic_coverage::CoverageEdge> list = edges_of(Path{});
  ASSERT_EQ(list.size(), 2u);
  analytic_coverage::edge::push_line(list, 0, 0.1f, 10, 0.12f);
  EXPECT_EQ(list.size(), 2u);
  // Rectangle sides: vertical, windings +1 and -1.
  auto rect = edges_of(path_from_data("M1 1H5V5H1Z"));
  ASSERT_EQ(rect.size(), 4u);
  EXPECT_EQ(rect[2].inv_slope, analytic_coverage::kMax32);
  EXPECT_EQ(rect[2].winding + rect[3].winding, 0);
  // Down and straight back up on the same x cancel.
  auto cancel = edges_of(path_from_data("M3 1V6V1"));
  EXPECT_EQ(cancel.size(), 2u);
  // A hump: two edges meeting at its top.
  auto hump = edges_of(path_from_data("M0 8Q4 0 8 8"));
  ASSERT_EQ(hump.size(), 4u);
  EXPECT_EQ(hump[2].winding, -1);
  EXPECT_EQ(hump[3].winding, 1);
  // An S-shaped cubic with two y extrema: three edges plus the closing line.
  auto s = edges_of(path_from_data("M0 0C2 10 6 -10 8 0"));
  EXPECT_EQ(s.size(), 2u + 3u);
  // A straight quadratic takes the least step count.
  std::vector<analytic_coverage::CoverageEdge> q = edges_of(Path{});
  analytic_coverage::edge::push_quad(q, {0, 0}, {1, 2}, {2, 4});
  ASSERT_EQ(q.size(), 3u);
  EXPECT_EQ(q[2].step_shift, 0);
}

}  // namespace
}  // namespace tarn::icon
