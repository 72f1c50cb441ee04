/*
 * Checks which columns of a pixel row are left to paint for a record once opaque boxes drawn after
 * it hide the rest. Each test builds one 64 × 32 bin from a list of records, then asks for the
 * visible spans of one record on one row. The position in the list is the paint order, so it
 * decides which record can hide which. Spans are half-open column pairs, and an empty list means
 * the row is wholly hidden.
 */
#include <gtest/gtest.h>

#include "tarn/render/cpu_boot/raster/segments.h"
#include "tarn/render/tests/cpu_boot_scenes.h"

namespace tarn {
namespace {

using namespace cpu_boot_test;

struct Bin {
  std::vector<Instance> instances;
  CpuPaintInput input;
  BinLayout layout;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 32 * 4);
  // Takes the address and size of `pixels`, so it must stay declared after it: members are
  // initialised in declaration order.
  FrameTarget target{pixels.data(), pixels.size(), 64 * 4, 64, 32};

  explicit Bin(std::vector<Instance> list) : instances(std::move(list)) {
    input.instances = instances;
    input.width = 64;
    input.height = 32;
    layout.across = 1;
    layout.down = 1;
    for (const Instance& r : instances)
      layout.bounds.push_back(instance_pixel_bounds(r, 64, 32));
    layout.layer.assign(instances.size(), kNoLayer);
  }

  // Builds a new context at every call, so a test may change `layout` between calls. All record
  // indices are offered as covers, even the asked record and earlier ones; covers are collected
  // first, then selected for the bin, and only then is the row split.
  RowSpans spans_of(uint32_t instance, uint32_t y) {
    RasterContext cx{input,    layout, target, {}, {}, {}, {}, 0, PixelRect{0, 0, 64, 32},
                     instance, {}};
    std::vector<uint32_t> all(instances.size());
    for (uint32_t i = 0; i < all.size(); ++i)
      all[i] = i;
    collect_covers(cx, all);
    select_covers(cx, PixelRect{0, 0, 64, 32});
    return visible_spans(cx, y, 0, 64);
  }
};

std::vector<std::pair<uint32_t, uint32_t>> list(const RowSpans& spans) {
  return {spans.begin(), spans.end()};
}

TEST(VisibleSpans, LaterOpaqueBoxesOfTheSameLayerHideColumns) {
  std::vector<Instance> records = {record(0, {0, 0, 64, 32}, rgb(1, 0, 0))};
  // Strip k covers columns 4 + 7k to 7 + 7k, so the seventh ends at 49 and the eighth would hide
  // 53 to 56. Each runs from y -10 to 50, past the frame at both ends.
  for (int k = 0; k < 8; ++k)
    records.push_back(record(0, {4.0f + 7.0f * float(k), -10, 3, 60}, rgb(0, 0, 1)));
  Bin bin(records);
  // Seven strips split the row into eight spans; the eighth strip would
  // need a ninth and hides nothing.
  EXPECT_EQ(list(bin.spans_of(0, 10)),
            (std::vector<std::pair<uint32_t, uint32_t>>{
                {0, 4}, {7, 11}, {14, 18}, {21, 25}, {28, 32}, {35, 39}, {42, 46}, {49, 64}}));
  // A strip hides nothing from records drawn after it.
  EXPECT_EQ(list(bin.spans_of(8, 10)), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 64}}));
  // Nor from a record of another layer.
  bin.layout.layer[0] = 0;
  // Record 0 now names layer 0, so the plan gets an entry for that index.
  bin.layout.plan.layers.resize(1);
  EXPECT_EQ(list(bin.spans_of(0, 10)), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 64}}));
}

TEST(VisibleSpans, RoundedAndTranslucentCovers) {
  Instance rounded = record(0, {0, 0, 64, 32}, rgb(0, 0, 1));
  rounded.radii = Vec4{10, 10, 10, 10};
  Bin bin({record(0, {0, 0, 64, 32}, rgb(1, 0, 0)), rounded});
  // In the corner zone only the columns between the corner insets hide.
  EXPECT_EQ(list(bin.spans_of(0, 2)),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 10}, {54, 64}}));
  // Row 16 lies between the corner zones, which end at 10 and begin again at 22, so the full width
  // is hidden.
  EXPECT_EQ(list(bin.spans_of(0, 16)), (std::vector<std::pair<uint32_t, uint32_t>>{}));
  // Alpha 0.999 is already too little to count as opaque.
  Bin translucent(
      {record(0, {0, 0, 64, 32}, rgb(1, 0, 0)), record(0, {0, 0, 64, 32}, rgb(0, 0, 1, 0.999f))});
  EXPECT_EQ(list(translucent.spans_of(0, 16)),
            (std::vector<std::pair<uint32_t, uint32_t>>{{0, 64}}));
}

}  // namespace
}  // namespace tarn
