/*
 * Checks the small loops that work on spans, instances and tiles: rounding colours to half
 * precision, filling a span buffer, rewriting instances for warm-up, and choosing the record
 * ranges each tile draws. The colour tests go from a hand-made table to a sweep against the
 * compiler's own half type, so the table explains the edge cases and the sweep covers the range
 * between them. The tile tests use half-open bounds and ranges throughout, and build their runs by
 * hand so that each gap and edge can be set exactly.
 */
#include "tarn/render/render_loops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tarn/render/half_color.h"

namespace tarn {
namespace {

// One input with its expected result under each rounding mode. Both results are written as floats
// that a half can hold exactly, so they can be compared with plain equality.
struct HalfCase {
  const char* what;
  float value;
  float nearest;
  float toward_zero;
};

TEST(RasterSpanColor, HalfPrecisionTable) {
  // Near 1 a half moves in steps of 2^-10, so 1 + 2^-11 lies midway between 1 and 1 + 2^-10 and
  // goes to 1, whose last bit is even. 1 + 3 * 2^-11 lies between an odd and an even neighbour and
  // goes up to 1 + 2^-9, while rounding toward zero stops at 1 + 2^-10.
  const HalfCase cases[] = {
      {"ten mantissa bits stay", 1.0f + 0x1p-10f, 1.0f + 0x1p-10f, 1.0f + 0x1p-10f},
      {"a tie goes to the even neighbour", 1.0f + 0x1p-11f, 1.0f, 1.0f},
      {"a tie above an odd mantissa rounds up", 1.0f + 3 * 0x1p-11f, 1.0f + 0x1p-9f,
       1.0f + 0x1p-10f},
      {"past the tie rounds up", 1.0f + 0x1p-11f + 0x1p-20f, 1.0f + 0x1p-10f, 1.0f},
      {"the sign is kept", -(1.0f + 3 * 0x1p-11f), -(1.0f + 0x1p-9f), -(1.0f + 0x1p-10f)},
      {"the smallest normal half", 0x1p-14f, 0x1p-14f, 0x1p-14f},
      {"below it, steps of 2^-24", 1.5f * 0x1p-24f, 2 * 0x1p-24f, 0x1p-24f},
      {"a subnormal tie goes to even", 2.5f * 0x1p-24f, 2 * 0x1p-24f, 2 * 0x1p-24f},
      {"below half a step", 0.25f * 0x1p-24f, 0.0f, 0.0f},
      {"zero", 0.0f, 0.0f, 0.0f},
      {"infinity", INFINITY, INFINITY, INFINITY},
  };
  for (const HalfCase& c : cases) {
    const Vec4 v{c.value, c.value, c.value, c.value};
    EXPECT_EQ(raster_span_color(v, HalfRounding::NearestEven),
              (Vec4{c.nearest, c.nearest, c.nearest, c.nearest}))
        << c.what;
    EXPECT_EQ(raster_span_color(v, HalfRounding::TowardZero),
              (Vec4{c.toward_zero, c.toward_zero, c.toward_zero, c.toward_zero}))
        << c.what;
  }
}

TEST(RasterSpanColor, ChannelsAreRoundedApartAndNanStays) {
  const Vec4 q = raster_span_color({0.1f, NAN, -0.7f, 1.0f}, HalfRounding::NearestEven);
  EXPECT_EQ(q.x, static_cast<float>(static_cast<_Float16>(0.1f)));
  // NaN compares unequal to itself, so this channel needs isnan. Its neighbours must come out as
  // if it weren't there.
  EXPECT_TRUE(std::isnan(q.y));
  EXPECT_EQ(q.z, static_cast<float>(static_cast<_Float16>(-0.7f)));
  EXPECT_EQ(q.w, 1.0f);
}

// The compiler's binary16 conversion is IEEE round to nearest even, so over
// the half range the two must agree bit for bit; toward zero never grows a
// magnitude and always lands on a half value.
TEST(RasterSpanColor, AgreesWithIeeeHalfConversion) {
  // The sweep starts at a quarter of the smallest half step, where results are zero, and passes
  // through the subnormals. It ends below 65504, the largest finite half, so neither mode has to
  // deal with overflow.
  for (float v = 0x1p-26f; v < 65000.0f; v *= 1.0009f) {
    for (const float s : {v, -v}) {
      const float nearest = raster_span_color({s, 0, 0, 0}, HalfRounding::NearestEven).x;
      ASSERT_EQ(nearest, static_cast<float>(static_cast<_Float16>(s))) << s;
      const float cut = raster_span_color({s, 0, 0, 0}, HalfRounding::TowardZero).x;
      ASSERT_LE(std::fabs(cut), std::fabs(s)) << s;
      // Converting to half and back returns the same value only when nothing had to be rounded,
      // which proves the cut result is a half value.
      ASSERT_EQ(cut, static_cast<float>(static_cast<_Float16>(cut))) << s;
    }
  }
}

TEST(FillSpanBuffer, HoldsTheValueAcrossTheSpan) {
  for (const Vec4& value : {Vec4{}, Vec4{0.25f, 0.5f, 0.75f, 1.0f}}) {
    const std::vector<Vec4> span = fill_span_buffer(value);
    ASSERT_EQ(span.size(), kSpanBufferLength);
    for (const Vec4& v : span)
      ASSERT_EQ(v, value);
  }
}

// Every kind starts with 1.5 and 3 in params.x and params.z, so a field that warm-up clears or
// leaves alone can be told apart.
Instance instance_of(InstanceKind kind) {
  Instance i;
  i.params = {1.5f, static_cast<float>(kind), 3.0f, 1.0f};
  i.uv = {4, 5, 6, 7};
  return i;
}

TEST(WarmUpInstances, KindsTheStartingGpuCannotDrawYet) {
  struct Case {
    InstanceKind kind;
    Vec4 params;
  };
  // A glyph keeps its kind but loses the 3 in params.z, and images and effects turn into kind 0.
  // The other kinds pass through as they are.
  const Case cases[] = {
      {InstanceKind::Box, {1.5f, 0, 3, 1}},           {InstanceKind::Shadow, {1.5f, 1, 3, 1}},
      {InstanceKind::Glyph, {1.5f, 2, 0, 1}},         {InstanceKind::Image, {1.5f, 0, 3, 1}},
      {InstanceKind::Layer, {1.5f, 8, 3, 1}},         {InstanceKind::Effect, {1.5f, 0, 3, 1}},
      {InstanceKind::BackdropBlur, {1.5f, 13, 3, 1}},
  };
  std::vector<Instance> in;
  for (const Case& c : cases)
    in.push_back(instance_of(c.kind));
  // The output starts with one default instance, which shows that warm_up_instances appends and
  // leaves earlier entries alone.
  std::vector<Instance> out{Instance{}};
  warm_up_instances(in, out);
  ASSERT_EQ(out.size(), in.size() + 1);
  EXPECT_EQ(out[0], Instance{});
  for (size_t i = 0; i < in.size(); ++i) {
    Instance expected = in[i];
    expected.params = cases[i].params;
    EXPECT_EQ(out[i + 1], expected) << "kind " << static_cast<int>(cases[i].kind);
  }
}

DrawRun run(uint32_t start, uint32_t end, PixelBounds bounds) {
  return {start, end, bounds};
}

TEST(TileInstanceRanges, CloseRunsJoinIntoOneRange) {
  const PixelBounds tile{0, 0, 64, 32};
  const PixelBounds inside{10, 10, 20, 20};
  const std::vector<DrawRun> runs{run(0, 4, inside), run(10, 14, inside), run(40, 44, inside)};
  EXPECT_EQ(tile_instance_ranges(tile, runs, {}), (std::vector<InstanceRange>{{0, 14}, {40, 44}}));
  // Records 4 to 19 are a gap of 16 and are bridged. From 21 to 38 the gap is 17, so a new range
  // starts.
  const std::vector<DrawRun> gaps{run(0, 4, inside), run(20, 21, inside), run(38, 40, inside)};
  EXPECT_EQ(tile_instance_ranges(tile, gaps, {}), (std::vector<InstanceRange>{{0, 21}, {38, 40}}));
}

TEST(TileInstanceRanges, BoundsTouchTheTileWithOnePixelOfSlack) {
  const PixelBounds tile{100, 100, 200, 200};
  struct Case {
    const char* what;
    PixelBounds box;
    bool counts;
  };
  // A box starting at 200 shares no pixel with the half-open tile, yet it counts because of the
  // slack, and 201 doesn't. A box without width is left out even in the middle of the tile.
  const Case cases[] = {
      {"inside", {120, 120, 130, 130}, true},
      {"starts at the right edge", {200, 120, 210, 130}, true},
      {"a pixel right of it", {201, 120, 210, 130}, false},
      {"ends at the left edge", {90, 120, 100, 130}, true},
      {"a pixel left of it", {90, 120, 99, 130}, false},
      {"starts at the bottom edge", {120, 200, 130, 210}, true},
      {"a pixel below it", {120, 201, 130, 210}, false},
      {"ends at the top edge", {120, 90, 130, 100}, true},
      {"a pixel above it", {120, 90, 130, 99}, false},
      {"empty inside", {150, 150, 150, 160}, false},
  };
  for (const Case& c : cases) {
    const std::vector<DrawRun> runs{run(3, 4, c.box)};
    EXPECT_EQ(tile_instance_ranges(tile, runs, {}).size(), c.counts ? 1u : 0u) << c.what;
  }
}

TEST(TileInstanceRanges, AlwaysDrawnRecordsCountWhereverTheyAre) {
  const PixelBounds tile{0, 0, 64, 32};
  const PixelBounds far{500, 500, 510, 510};
  const std::vector<DrawRun> runs{run(0, 2, far), run(2, 6, far), run(30, 31, far),
                                  run(60, 61, far)};
  // Record 1 pulls in the whole run 0 to 2, and 100 lies in no run and is ignored. In the next
  // check record 2 belongs to the run that starts there, not to the one that ends there.
  EXPECT_EQ(tile_instance_ranges(tile, runs, std::vector<uint32_t>{1, 30, 100}),
            (std::vector<InstanceRange>{{0, 2}, {30, 31}}));
  EXPECT_EQ(tile_instance_ranges(tile, runs, std::vector<uint32_t>{2}),
            (std::vector<InstanceRange>{{2, 6}}));
}

TEST(TileInstanceRanges, OneListPerTile) {
  const std::vector<PixelBounds> tiles{{0, 0, 64, 32}, {64, 0, 128, 32}, {0, 32, 64, 64}};
  // The last run covers every tile and so appears in all three lists. The first two each reach one
  // tile.
  const std::vector<DrawRun> runs{run(0, 1, {0, 0, 10, 10}), run(30, 31, {100, 5, 110, 10}),
                                  run(60, 61, {0, 0, 128, 64})};
  EXPECT_EQ(tile_instance_ranges(tiles, runs, {}),
            (std::vector<std::vector<InstanceRange>>{
                {{0, 1}, {60, 61}}, {{30, 31}, {60, 61}}, {{60, 61}}}));
}

}  // namespace
}  // namespace tarn
