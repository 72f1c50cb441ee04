#include "tarn-text/raster/outline_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/textlayout/font_data.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/outline/freetype.h"
#include "tarn-text/tests/raster/freetype_reference.h"

namespace tarn {
namespace {

using testing_fonts::compare_with_reference;
using testing_fonts::Difference;
using testing_fonts::freetype_reference;
using testing_fonts::kDejaVu;
using testing_fonts::kInter;
using testing_fonts::Reference;

// The coverage of a placed mask and a reference rendering, compared over
// the union of both boxes in glyph space.
Difference compare(const GlyphAtlas& atlas, const PlacedMask& m, const Reference& r) {
  if (m.format != MaskFormat::Alpha)
    return compare_with_reference(
        m.left, m.top, 0, 0, [](int, int) { return 0; }, r);
  return compare_with_reference(
      m.left, m.top, static_cast<int>(m.width), static_cast<int>(m.height),
      [&](int x, int y) -> int {
        return atlas.page(m.page)
            .texels[(size_t{m.y} + static_cast<size_t>(y)) * 2048 + m.x + static_cast<size_t>(x)];
      },
      r);
}

// Unhinted masks match FreeType's rendering of the same outline. With
// curves kept the outlines differ only by the rounding of a differently
// scaled outline to 26.6: at most 16/255 on a pixel, under 1/255 on
// average. Flattened, the chords lie up to 0.2 px inside the curves, so
// pixels along curved edges lose up to 72/255, under 16/255 on average.
TEST(RasterizeOutlineMask, AgreesWithFreeTypeOnDejaVuAndInter) {
  struct Config {
    bool flatten;
    int max_difference;
    double mean_difference;
  };
  const std::string text = "Hamburgefonstiv&@%8";
  for (const char* path : {kDejaVu, kInter}) {
    auto data = textlayout::FontData::read_file(path);
    ASSERT_TRUE(data) << path;
    FT_Face raw = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(freetype::thread_library(), (*data)->bytes().data(),
                                 static_cast<FT_Long>((*data)->bytes().size()), 0, &raw),
              0);
    freetype::Face face(raw);
    for (const Config config : {Config{false, 16, 1.0}, Config{true, 72, 16.0}}) {
      GlyphAtlas atlas;
      VerticalMetricsCache metrics;
      const GlyphRasterConfig raster{false, config.flatten, false};
      for (int size = 11; size <= 24; ++size) {
        for (const char c : text) {
          const uint32_t glyph = FT_Get_Char_Index(face.get(), static_cast<FT_ULong>(c));
          ASSERT_NE(glyph, 0u);
          const GlyphRasterRequest request{.font = (*data)->bytes(),
                                           .size = static_cast<float>(size),
                                           .glyph = static_cast<uint16_t>(glyph)};
          const PlacedMask m = rasterize_outline_mask(raster, metrics, atlas, request);
          ASSERT_EQ(m.format, MaskFormat::Alpha);
          const Difference d = compare(atlas, m, freetype_reference(face.get(), glyph, size));
          EXPECT_LE(d.max, config.max_difference) << path << " " << size << " " << c;
          EXPECT_LE(d.mean, config.mean_difference) << path << " " << size << " " << c;
        }
      }
    }
  }
}

TEST(RasterizeOutlineMask, SpaceIsEmptyAndPlacesNothing) {
  auto data = textlayout::FontData::read_file(kDejaVu);
  ASSERT_TRUE(data);
  GlyphAtlas atlas;
  VerticalMetricsCache metrics;
  // Glyph 3 is DejaVu's space.
  const GlyphRasterRequest request{.font = (*data)->bytes(), .size = 16, .glyph = 3};
  EXPECT_EQ(rasterize_outline_mask({}, metrics, atlas, request).format, MaskFormat::Empty);
  EXPECT_EQ(atlas.placements, 0u);
}

// With darkening the ink's lowest row stays, it grows 2b in width and its
// top by 2b; a clockwise (TrueType) outline grows as a counter-clockwise
// (CFF) one does.
TEST(DarkenPath, GrowsOutwardWhateverTheContourDirection) {
  auto square = [](bool clockwise) {
    std::vector<PathElement> p;
    const std::vector<PathPoint> ccw{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<PathPoint> pts = ccw;
    if (clockwise) std::reverse(pts.begin(), pts.end());
    p.push_back({PathVerb::MoveTo, {pts[0]}});
    for (size_t i = 1; i < pts.size(); ++i)
      p.push_back({PathVerb::LineTo, {pts[i]}});
    p.push_back({PathVerb::Close, {}});
    return p;
  };
  for (const bool clockwise : {false, true}) {
    const std::vector<PathElement> dark = darken_path(square(clockwise), 0.5f);
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (const PathElement& e : dark) {
      if (e.kind == PathVerb::Close) continue;
      min_x = std::min(min_x, e.points[0].x);
      max_x = std::max(max_x, e.points[0].x);
      min_y = std::min(min_y, e.points[0].y);
      max_y = std::max(max_y, e.points[0].y);
    }
    EXPECT_DOUBLE_EQ(min_x, -0.5) << clockwise;
    EXPECT_DOUBLE_EQ(max_x, 10.5) << clockwise;
    EXPECT_DOUBLE_EQ(min_y, 0) << clockwise;
    EXPECT_DOUBLE_EQ(max_y, 11) << clockwise;
  }
}

TEST(FlattenPath, CurvesBecomeLinesEndingOnTheCurve) {
  const std::vector<PathElement> path{
      {PathVerb::MoveTo, {PathPoint{0, 0}}},
      {PathVerb::QuadTo, {PathPoint{10, 20}, PathPoint{20, 0}}},
      {PathVerb::CubicTo, {PathPoint{20, -10}, PathPoint{0, -10}, PathPoint{0, 0}}},
      {PathVerb::Close, {}},
  };
  const std::vector<PathElement> flat = flatten_path(path);
  EXPECT_GT(flat.size(), 8u);
  EXPECT_TRUE(std::none_of(flat.begin(), flat.end(), [](const PathElement& e) {
    return e.kind == PathVerb::QuadTo || e.kind == PathVerb::CubicTo;
  }));
  // The quadratic's end, then the cubic's end, each reached by a line.
  auto ends_at = [&](PathPoint p) {
    return std::any_of(flat.begin(), flat.end(), [&](const PathElement& e) {
      return e.kind == PathVerb::LineTo && e.points[0] == p;
    });
  };
  EXPECT_TRUE(ends_at({20, 0}));
  EXPECT_TRUE(ends_at({0, 0}));
}

}  // namespace
}  // namespace tarn
