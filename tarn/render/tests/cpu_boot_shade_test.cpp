/*
 * Checks the CPU painter's shading arithmetic on single points: signed distances, coverage by
 * record kind, shadows, clips and image texels. Records are built by hand and handed straight to
 * the shading functions, so no frame is painted. Many comparisons are exact, so a change in
 * rounding can fail them as well as a change in the formula.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tarn/render/cpu_boot/shade.h"
#include "tarn/render/tests/cpu_boot_scenes.h"

namespace tarn {
namespace {

using namespace cpu_boot_test;

TEST(SdRounded, BoxesAndContinuousCorners) {
  // The box is given by half its size and the point is relative to its centre. The centre is 5
  // from the nearest edge, hence -5; x = 12 is 2 beyond the right edge at 10.
  EXPECT_FLOAT_EQ(sd_rounded({0, 0}, {10, 5}, {0, 0, 0, 0}), -5.0f);
  EXPECT_FLOAT_EQ(sd_rounded({12, 0}, {10, 5}, {0, 0, 0, 0}), 2.0f);
  // A continuous corner of radius 4 leaves the straight edge 1.52866483 × 4
  // from the corner.
  const float reach = 1.52866483f * 4.0f;
  // Negative radii ask for the continuous corner. Its reach is about 6.11, so the curve meets the
  // top edge near x = -3.89.
  EXPECT_NEAR(sd_rounded({-10 + reach, -5}, {10, 5}, {-4, -4, -4, -4}), 0.0f, 1e-5f);
  EXPECT_GT(sd_rounded({-10 + 0.5f, -5 + 0.5f}, {10, 5}, {-4, -4, -4, -4}), 0.0f);
}

TEST(ShadeVector, KindsAndTheirEdgeCases) {
  Instance shadow = record(1, {0, 0, 200, 100}, rgb(1, 1, 1));
  shadow.params.z = 2;
  // Even the middle of a shadow stays just below 1. The ShadowRow test expects the same constant
  // for its inside columns.
  EXPECT_EQ(shade_vector(shadow, InstanceKind::Shadow, {100, 50}).w, 0.99863125f);
  Instance butt = record(5, {0, 0, 10, 10}, rgb(1, 1, 1));
  // Both ends of the stroke are (5, 5). With butt ends such a line covers nothing; round ends
  // leave a dot, which holds (5.5, 5.5), about 0.7 away, but not (8.5, 5.5), about 3.5 away.
  butt.radii = Vec4{5, 5, 5, 5};
  butt.params.x = 2;
  EXPECT_EQ(shade_vector(butt, InstanceKind::Stroke, {5, 5}).w, 0.0f);
  Instance round = butt;
  round.params.z = 1;
  EXPECT_GT(shade_vector(round, InstanceKind::Stroke, {5.5f, 5.5f}).w, 0.9f);
  EXPECT_EQ(shade_vector(round, InstanceKind::Stroke, {8.5f, 5.5f}).w, 0.0f);
  Instance step = record(11, {0, 0, 100, 10}, rgb(1, 0, 0));
  step.border = rgb(0, 0, 1);
  step.uv = Vec4{0.01f, 0, 0, 0};
  // With 0.01 per pixel in `uv`, x = 49.5 and 50.5 fall at 0.495 and 0.505, on either side of the
  // 0.5 held in both x and w. The colour therefore switches from pure fill to pure border between
  // neighbouring pixels, without a blend.
  step.params = Vec4{0.5f, 11, 0, 0.5f};
  EXPECT_EQ(shade_gradient_segment(step, {49.5f, 5}, false).x, 1.0f);
  EXPECT_EQ(shade_gradient_segment(step, {50.5f, 5}, false).z, 1.0f);
  // For these kinds `shade_vector` gives all zeros, even though the fill is opaque white.
  for (InstanceKind kind :
       {InstanceKind::Glyph, InstanceKind::Image, InstanceKind::Layer, InstanceKind::ScopeEnd,
        InstanceKind::Effect, InstanceKind::BackdropBlur}) {
    const float word = static_cast<float>(kind);
    EXPECT_EQ(shade_vector(record(word, {0, 0, 10, 10}, rgb(1, 1, 1)), kind, {5, 5}), Vec4{})
        << word;
  }
  // Triangles sharing an edge without anti-aliasing cover each pixel once.
  Instance a = record(6, {0, 0, 10, 10}, rgb(1, 1, 1));
  // The corners are (0, 0), (10, 0), (0, 10) here and (10, 0), (10, 10), (0, 10) in `b`. Pixel
  // centres with x + y = 10, such as (0.5, 9.5), lie exactly on the shared edge, so the sum is 1
  // only if one triangle claims each of them and the other does not.
  a.radii = Vec4{0, 0, 10, 0};
  a.uv = Vec4{0, 10, 0, 0};
  Instance b = a;
  b.radii = Vec4{10, 0, 10, 10};
  b.uv = Vec4{0, 10, 0, 0};
  for (float y = 0.5f; y < 10; y += 1) {
    for (float x = 0.5f; x < 10; x += 1) {
      EXPECT_EQ(shade_vector(a, InstanceKind::Triangle, {x, y}).w +
                    shade_vector(b, InstanceKind::Triangle, {x, y}).w,
                1.0f)
          << x << "," << y;
    }
  }
}

TEST(ShadowRow, GivesWhatShadowCoverageGives) {
  Instance shadow = record(1, {10, 20, 120, 60}, rgb(1, 1, 1));
  shadow.params.z = 3;
  shadow.radii = Vec4{8, 8, 8, 8};
  // Half of 120 × 60. The shadow's centre is (70, 50), so the row takes y in frame coordinates
  // while `dx` and y - 50 are offsets from the centre.
  const Point half{60, 30};
  // Rows above the box, in the top corner zone, in the middle, just inside the bottom edge and
  // below it. The columns run 15 past either side.
  for (float y : {18.5f, 24.5f, 40.5f, 50.5f, 79.5f, 84.5f}) {
    const ShadowRow row(shadow, y);
    for (float dx = -75; dx <= 75; dx += 0.75f) {
      const float expected = shadow_coverage({dx, y - 50}, half, 3, 8);
      const float got = row.inside(dx) ? 0.99863125f : row.at(dx);
      EXPECT_EQ(got, expected) << y << " " << dx;
    }
  }
}

TEST(ClipCoverage, RampsAndHardEdges) {
  Instance r = record(0, {0, 0, 100, 100}, rgb(1, 1, 1));
  r.clip = Vec4{10, 10, 90, 90};
  // The left ramp is 8 wide and starts on the clip edge at 10, so x = 14 gives (14 - 10) / 8 = 0.5
  // and x = 18 is the first fully covered place, an inset of 8.
  r.fade = pack_clip_fade(ClipFade{{8, 0, 0, 0}, {10, 10, 90, 90}}, r.clip);
  const ClipRecord soft = decode_clip(r, {});
  EXPECT_EQ(clip_coverage(soft, {10, 50}), 0.0f);
  EXPECT_EQ(clip_coverage(soft, {14, 50}), 0.5f);
  EXPECT_EQ(clip_coverage(soft, {18, 50}), 1.0f);
  EXPECT_EQ(clip_insets(soft), (std::array<float, 4>{8, 0.5f, 0.5f, 0.5f}));
  // An edge whose ramp starts a whole width outside counts only as hard.
  r.fade = pack_clip_fade(ClipFade{{8, 0, 0, 0}, {2, 10, 90, 90}}, r.clip);
  // This ramp runs from 2 to 10 and is complete where the clip begins, so the inset falls back to
  // the 0.5 of a hard edge.
  const ClipRecord hard = decode_clip(r, {});
  EXPECT_EQ(clip_coverage(hard, {10.5f, 50}), 1.0f);
  EXPECT_EQ(clip_insets(hard)[0], 0.5f);
}

TEST(FetchImageTexel, StraightAndPremultipliedSources) {
  const std::vector<uint8_t> pixels = {255, 255, 255, 255, 0, 0, 0, 0, 128, 64, 0, 128};
  const ImageStore store{pixels, 3, 1};
  const auto& t = srgb_table();
  EXPECT_EQ(fetch_image_texel(store, 0, 0, false), (Vec4{t[511], t[511], t[511], 1}));
  EXPECT_EQ(fetch_image_texel(store, 1, 0, false), Vec4{});
  // A position outside the image, here x = 3 in a width of 3, reads as zero and not as the nearest
  // edge texel.
  EXPECT_EQ(fetch_image_texel(store, 3, 0, false), Vec4{});
  EXPECT_EQ(fetch_image_texel(store, 0, -1, true), Vec4{});
  const Vec4 straight = fetch_image_texel(store, 2, 0, false);
  const Vec4 premultiplied = fetch_image_texel(store, 2, 0, true);
  EXPECT_NEAR(straight.x, 128.0f / 255.0f * 128.0f / 255.0f, 1e-3f);
  // A translucent premultiplied texel is divided by its alpha in linear
  // light and encoded again.
  const float alpha = 128.0f / 255.0f;
  // In numbers: about 0.216 / 0.502 = 0.43 in linear light, encoded to about 0.69, then multiplied
  // by alpha to about 0.35. The straight reading of the same texel gives about 0.25.
  const float linear = t[128] / alpha;
  EXPECT_FLOAT_EQ(premultiplied.x, (1.055f * std::pow(linear, 0.41666666f) - 0.055f) * alpha);
  EXPECT_EQ(premultiplied.w, alpha);
}

}  // namespace
}  // namespace tarn
