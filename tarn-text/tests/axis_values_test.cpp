/*
 * Normalised variation coordinates are turned back into axis values in user units, first undoing
 * the avar mapping when one is given. Missing coordinates and unusable axis ranges must fall back
 * to the axis default.
 */
#include "tarn-text/raster/axis_values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tarn {
namespace {

constexpr uint32_t kWght = 0x77676874;  // 'wght' read big-endian
constexpr uint32_t kWdth = 0x77647468;

// Axis limits are 16.16 fixed point, so 400 becomes 26214400.
FvarAxis axis(uint32_t tag, int32_t minimum, int32_t default_value, int32_t maximum) {
  return {tag, minimum * 65536, default_value * 65536, maximum * 65536};
}

TEST(DwriteAxisValues, InvertsTheNormalisation) {
  const std::vector<FvarAxis> axes = {axis(kWght, 100, 400, 900), axis(kWdth, 75, 100, 100)};
  struct Case {
    std::vector<int16_t> coords;
    float weight, width;
  };
  // Coordinates are 2.14 fixed point, 16384 being 1. The two sides of the default scale apart:
  // 8192 gives 400 + 0.5 * 500 = 650, and -4096 gives 400 - 0.25 * 300 = 325.
  for (const Case& c :
       {Case{{16384, -16384}, 900, 75}, Case{{-16384}, 100, 100}, Case{{8192, -8192}, 650, 87.5f},
        Case{{0, 0}, 400, 100}, Case{{}, 400, 100}, Case{{-4096}, 325, 100}}) {
    const std::vector<AxisValue> values = dwrite_axis_values(axes, c.coords, nullptr);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0].value, c.weight, 0.02) << c.coords.size();
    EXPECT_NEAR(values[1].value, c.width, 0.02) << c.coords.size();
  }
  // Zero and missing coordinates give the default exactly.
  EXPECT_EQ(dwrite_axis_values(axes, {}, nullptr)[0].value, 400.0f);
}

TEST(DwriteAxisValues, TagsReadInMemoryOrder) {
  const std::vector<FvarAxis> axes = {axis(kWght, 100, 400, 900)};
  const uint32_t tag = dwrite_axis_values(axes, {}, nullptr)[0].tag;
  char bytes[4];
  // Copying the integer exposes its bytes as they lie in memory, so on a little-endian machine the
  // tag differs from kWght.
  std::memcpy(bytes, &tag, 4);
  EXPECT_EQ(std::string(bytes, 4), "wght");
}

TEST(DwriteAxisValues, InvertsTheAvarMapping) {
  const std::vector<FvarAxis> axes = {axis(kWght, 100, 400, 900)};
  // 0.5 of the way up maps to 0.8.
  const std::vector<AvarSegmentMap> avar = {
      {{-16384, -16384}, {0, 0}, {8192, 13107}, {16384, 16384}}};
  struct Case {
    int16_t coord;
    float weight;
  };
  // The mapping is run backwards: 13107 returns to 8192, hence 650, and 6554 to about 4096, hence
  // 525. The negative side maps to itself.
  for (const Case& c : {Case{13107, 650}, Case{16384, 900}, Case{-8192, 250}, Case{6554, 525}}) {
    const std::vector<int16_t> coords{c.coord};
    EXPECT_NEAR(dwrite_axis_values(axes, coords, &avar)[0].value, c.weight, 0.05) << c.coord;
  }
}

TEST(DwriteAxisValues, MalformedAxesGiveTheDefault) {
  // The first axis has its limits reversed and must ignore its coordinate; the second has no range
  // at all.
  const std::vector<FvarAxis> axes = {axis(kWght, 900, 400, 100), axis(kWdth, 100, 100, 100)};
  const std::vector<int16_t> coords{16384, 8192};
  const std::vector<AxisValue> values = dwrite_axis_values(axes, coords, nullptr);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].value, 400.0f);
  EXPECT_NEAR(values[1].value, 100.0f, 0.02);
}

}  // namespace
}  // namespace tarn
