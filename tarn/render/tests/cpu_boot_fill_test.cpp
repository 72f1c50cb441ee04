#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tarn/render/cpu_boot/fill.h"
#include "tarn/render/tests/cpu_boot_scenes.h"

namespace tarn {
namespace {

using namespace cpu_boot_test;

// One bin of 64 × 32 pixels with its own records and layer plan.
struct Tile {
  std::vector<Instance> instances;
  CpuPaintInput input;
  BinLayout layout;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 32 * 4, 0);
  FrameTarget target{pixels.data(), pixels.size(), 64 * 4, 64, 32};
  RasterContext cx{input, layout, target, {}, {}, {}, {}, 0, PixelRect{0, 0, 64, 32}, 0, {}};

  explicit Tile(std::vector<Instance> list) : instances(std::move(list)) {
    input.instances = instances;
    input.width = 64;
    input.height = 32;
    layout.plan = plan_layers(instances, 64, 32);
    layout.layer.assign(instances.size(), kNoLayer);
  }
  [[nodiscard]] std::array<uint8_t, 4> at(uint32_t x, uint32_t y) const {
    const size_t i = (size_t{y} * 64 + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
  }
};

TEST(Blend, FrameBytes) {
  Tile tile({});
  std::fill(tile.pixels.begin(), tile.pixels.end(), uint8_t{100});
  blend(tile.cx, 0, 0, Vec4{0.001f, 0, 0, 0.001f});
  EXPECT_EQ(tile.at(0, 0), (std::array<uint8_t, 4>{100, 100, 100, 100}));
  blend(tile.cx, 1, 0, Vec4{1, 0, 0, 1});
  EXPECT_EQ(tile.at(1, 0), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  blend(tile.cx, 2, 0, Vec4{0, 0.5f, 0, 0.5f});  // 100 × (1 - 128/255) + 128 on green
  EXPECT_EQ(tile.at(2, 0), (std::array<uint8_t, 4>{50, 178, 50, 178}));
  fill_span(tile.cx, 3, 6, 0, Vec4{0, 0.5f, 0, 0.5f});
  EXPECT_EQ(tile.at(5, 0), tile.at(2, 0));
  EXPECT_EQ(tile.at(6, 0), (std::array<uint8_t, 4>{100, 100, 100, 100}));
}

// The integer source-over gives the bytes of the float one it replaced, for
// every old byte, alpha and source.
TEST(Blend, IntegerBytesMatchTheFloatBlend) {
  int differing = 0;
  for (int alpha = 0; alpha < 256; ++alpha) {
    const float keep = 1.0f - float(alpha) / 255.0f;
    for (int old = 0; old < 256; ++old) {
      for (int source = 0; source < 256; ++source) {
        const float exact =
            std::nearbyint(std::clamp(float(old) * keep + float(source), 0.0f, 255.0f));
        differing += blend_byte(uint8_t(old), uint8_t(alpha), uint8_t(source)) != uint8_t(exact);
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

// A run blended several pixels at a time ends as the same colour blended
// pixel by pixel, and as its rounded bytes blended one byte at a time, over
// every background byte and an odd length.
TEST(Blend, RunsMatchSinglePixels) {
  Tile tile({});
  for (uint32_t x = 0; x < 64; ++x) {
    for (uint32_t y = 0; y < 3; ++y) {
      for (size_t c = 0; c < 4; ++c)
        tile.pixels[(size_t{y} * 64 + x) * 4 + c] = uint8_t(x * 4 + c);
    }
  }
  const Vec4 colour{0.1f, 0.3f, 0.2f, 0.45f};
  const std::array<uint8_t, 4> bytes{to_byte(colour.z), to_byte(colour.y), to_byte(colour.x),
                                     to_byte(colour.w)};
  fill_span(tile.cx, 0, 63, 0, colour);
  for (uint32_t x = 0; x < 63; ++x) {
    blend(tile.cx, x, 1, colour);
    blend_pixel_bytes(tile.pixels.data() + (size_t{2} * 64 + x) * 4, bytes);
  }
  for (uint32_t x = 0; x < 64; ++x) {
    EXPECT_EQ(tile.at(x, 0), tile.at(x, 1)) << x;
    EXPECT_EQ(tile.at(x, 0), tile.at(x, 2)) << x;
  }
}

// Per-pixel source bytes blended four and two pixels at a time give the
// bytes of one pixel at a time, over an odd length, opaque, clear and
// translucent sources, and sources brighter than their alpha, whose sums
// clamp at 255.
TEST(Blend, SourceRunsMatchSinglePixels) {
  std::vector<uint8_t> run(63 * 4);
  std::vector<uint32_t> sources(63);
  for (uint32_t x = 0; x < 63; ++x) {
    for (size_t c = 0; c < 4; ++c)
      run[x * 4 + c] = uint8_t(x * 4 + c);
    const uint8_t alpha = x % 5 == 0 ? 0 : x % 7 == 0 ? 255 : uint8_t(x * 4);
    const bool bright = x % 11 == 3;
    const uint8_t source[4] = {bright ? uint8_t(255) : uint8_t(alpha / 3),
                               bright ? uint8_t(200) : uint8_t(alpha / 2), alpha, alpha};
    std::memcpy(&sources[x], source, 4);
  }
  std::vector<uint8_t> single = run;
  blend_sources(run.data(), sources.data(), 63);
  for (uint32_t x = 0; x < 63; ++x) {
    std::array<uint8_t, 4> source;
    std::memcpy(source.data(), &sources[x], 4);
    blend_pixel_bytes(single.data() + x * 4, source);
  }
  EXPECT_EQ(run, single);
}

// Paint closes every layer scope it opens; a list that does not is a paint
// bug the renderer refuses to draw.
TEST(LayerPlanDeathTest, BrokenScopesStopThePainter) {
  const Instance open = record(8, {0, 0, 64, 32}, Vec4{0, 0, 0, 1});
  const Instance close = record(9, {}, {});
  const Instance box = record(0, {0, 0, 8, 8}, Vec4{1, 0, 0, 1});
  const struct {
    std::vector<Instance> list;
    const char* message;
  } cases[] = {
      {{open}, "unclosed layer scope"},
      {{open, open, box, close}, "unclosed layer scope"},
      {{close}, "unbalanced layer end"},
      {{open, box, close, close}, "unbalanced layer end"},
  };
  for (const auto& c : cases)
    EXPECT_DEATH((void)plan_layers(c.list, 64, 32), c.message) << c.list.size() << " records";
  EXPECT_EQ(plan_layers(std::vector<Instance>{open, open, box, close, close}, 64, 32).layers.size(),
            2u);
}

TEST(LayerTiles, AdditiveTilesAddAtHalfPrecisionAndClampWhenComposited) {
  Instance additive = record(8, {0, 0, 64, 32}, Vec4{0, 0, 0, 1});
  additive.params.x = 1;
  Tile tile({additive, record(9, {}, {})});
  close_layer(tile.cx, PixelRect{0, 0, 64, 32});  // nothing open: nothing happens
  EXPECT_EQ(tile.cx.depth, 0u);
  open_layer(tile.cx, 0);
  ASSERT_EQ(tile.cx.depth, 1u);
  blend(tile.cx, 4, 4, Vec4{0.6f, 0, 0, 0.6f});
  blend(tile.cx, 4, 4, Vec4{0.6f, 0, 0, 0.6f});
  EXPECT_EQ(tile.cx.tiles[0]->texels[4 + 4 * 64].x, 1.2001953125f);
  close_layer(tile.cx, PixelRect{0, 0, 64, 32});
  EXPECT_EQ(tile.cx.depth, 0u);
  EXPECT_EQ(tile.at(4, 4), (std::array<uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(tile.at(5, 4), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(LayerTiles, HolesRampOverTheirWidth) {
  Instance holed = record(8, {0, 0, 64, 32}, Vec4{0, 0, 0, 1});
  holed.radii = Vec4{32.5f, 16.5f, 10, 10.5f};
  Tile tile({holed, record(9, {}, {})});
  open_layer(tile.cx, 0);
  fill_span(tile.cx, 0, 64, 16, Vec4{1, 1, 1, 1});
  close_layer(tile.cx, PixelRect{0, 16, 64, 17});
  // A 1 px ramp around 10.25 px from the hole's centre.
  EXPECT_EQ(tile.at(32 + 9, 16)[3], 0);
  EXPECT_EQ(tile.at(32 + 10, 16)[3], 64);
  EXPECT_EQ(tile.at(32 + 11, 16)[3], 255);
  EXPECT_EQ(tile.at(32, 16)[3], 0);
  // Skip and clip-only scopes open no tile.
  Tile skipped({record(8, {0, 0, 64, 32}, Vec4{0, 0, 0, 0}), record(9, {}, {})});
  open_layer(skipped.cx, 0);
  EXPECT_EQ(skipped.cx.depth, 0u);
  Tile clip_only({record(8, {0, 0, 64, 32}, Vec4{0, 0, 0, 1}), record(9, {}, {})});
  ASSERT_EQ(clip_only.layout.plan.layers[0].mode, LayerMode::ClipOnly);
  open_layer(clip_only.cx, 0);
  EXPECT_EQ(clip_only.cx.depth, 0u);
}

}  // namespace
}  // namespace tarn
