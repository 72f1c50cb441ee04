#include "tarn-text/atlas/glyph_atlas.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarn {
namespace {

std::vector<uint8_t> filled(uint32_t w, uint32_t h, uint8_t value = 0xff) {
  return std::vector<uint8_t>(size_t{w} * h, value);
}

GlyphMaskKey key_of(uint32_t glyph) {
  return GlyphMaskKey{.font_id = 7, .glyph = glyph, .size = 16};
}

// Allocates and marks the page used in this frame, as a placement does.
std::optional<AtlasPosition> take(GlyphAtlas& atlas, uint32_t w, uint32_t h) {
  auto at = atlas.atlas_allocate(w, h);
  if (at) atlas.mark_page_used(at->page, 0);
  return at;
}

// Fills a page with one slot so that the next request does not fit on it.
void fill_page(GlyphAtlas& atlas, uint16_t expected_page) {
  const auto at = take(atlas, 2046, 2046);
  ASSERT_TRUE(at);
  ASSERT_EQ(at->page, expected_page);
}

TEST(GlyphAtlasAllocate, SlotSizesAndRows) {
  GlyphAtlas atlas;
  EXPECT_FALSE(atlas.atlas_allocate(2047, 10));
  EXPECT_FALSE(atlas.atlas_allocate(10, 0));
  EXPECT_EQ(atlas.page_count(), 1u);
  EXPECT_TRUE(atlas.page(0).texels.empty());
  const auto big = atlas.atlas_allocate(2046, 2046);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->x, 1u);
  EXPECT_EQ(big->y, 1u);
  EXPECT_EQ(atlas.page(0).texels.size(), size_t{2048} * 2048);
}

TEST(GlyphAtlasAllocate, RowBreakAtThePageEdge) {
  struct Case {
    uint32_t first_width;  // puts pen_x at first_width + 2
    bool new_row;
  };
  for (const Case c : {Case{1946, true}, Case{1945, false}}) {
    GlyphAtlas atlas;
    ASSERT_TRUE(atlas.atlas_allocate(c.first_width, 5));
    ASSERT_EQ(atlas.page(0).pen_x, c.first_width + 2);
    const auto at = atlas.atlas_allocate(100, 5);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->y, c.new_row ? 7u : 1u) << c.first_width;
    EXPECT_EQ(at->x, c.new_row ? 1u : c.first_width + 2);
  }
}

TEST(GlyphAtlasAllocate, SecondPassIgnoresTheFullFlag) {
  GlyphAtlas atlas;
  ASSERT_TRUE(take(atlas, 10, 2000));
  // Too tall for the rest of page 0: page 0 is marked full and page 1 added.
  const auto tall = take(atlas, 2046, 100);
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall->page, 1u);
  EXPECT_TRUE(atlas.page(0).full);
  fill_page(atlas, 2);
  // Every page is full now; page 0 still has rows for a small request.
  const auto small = atlas.atlas_allocate(10, 10);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->page, 0u);
}

TEST(GlyphAtlasAllocate, AddsAPageRatherThanRecyclingOneInUse) {
  GlyphAtlas atlas;
  fill_page(atlas, 0);
  const uint64_t page0_id = atlas.page(0).id;
  const auto next = atlas.atlas_allocate(10, 10);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->page, 1u);
  EXPECT_EQ(atlas.page(0).id, page0_id);
}

TEST(GlyphAtlasAllocate, RecyclesAnIdlePageAndItsEntries) {
  GlyphAtlas atlas;
  const PlacedMask m = atlas.place_mask(2046, 2046, filled(2046, 2046), 0, 0);
  ASSERT_EQ(m.format, MaskFormat::Alpha);
  atlas.masks[key_of(1)] = MaskEntry{MaskState::Placed, {}, m};
  atlas.masks[key_of(2)] = MaskEntry{MaskState::Blank, {}, {}};
  const auto icon = atlas.alloc_icon_slot(4, filled(4, 4));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->page, 1u);
  // Two upkeeps: page 0 went unused for two frames.
  atlas.frame_upkeep(0);
  atlas.frame_upkeep(0);
  const uint64_t generation = atlas.generation;
  const uint64_t page0_id = atlas.page(0).id;
  const auto again = atlas.atlas_allocate(2046, 2046);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->page, 0u);
  EXPECT_NE(atlas.page(0).id, page0_id);
  EXPECT_EQ(atlas.generation, generation + 1);
  EXPECT_FALSE(atlas.masks.contains(key_of(1)));
  EXPECT_TRUE(atlas.masks.contains(key_of(2)));  // blank entries stay
  EXPECT_EQ(atlas.take_recycled_pages(), std::vector<uint16_t>{0});
}

TEST(GlyphAtlasAllocate, NoEighthExtraPage) {
  GlyphAtlas atlas;
  for (uint16_t p = 0; p < 8; ++p)
    fill_page(atlas, p);
  EXPECT_EQ(atlas.page_count(), 8u);
  EXPECT_FALSE(atlas.atlas_allocate(10, 10));
}

TEST(GlyphAtlasAllocate, WithoutAnIdleVictimAPageIsStillAdded) {
  GlyphAtlas atlas;
  fill_page(atlas, 0);
  fill_page(atlas, 1);
  // Both pages used this frame: no victim qualifies, so page 2 is added
  // instead of failing.
  const auto at = atlas.atlas_allocate(10, 10);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->page, 2u);
}

TEST(GlyphAtlasPlaceMask, WritesTheMaskInsideAClearedGutter) {
  GlyphAtlas atlas;
  // Dirty the texels where the next slot and its gutter land.
  const PlacedMask first = atlas.place_mask(3, 2, filled(3, 2, 9), 1, 2);
  ASSERT_EQ(first.format, MaskFormat::Alpha);
  const std::vector<uint8_t> mask{1, 2, 3, 4};
  const PlacedMask m = atlas.place_mask(2, 2, mask, -1, 5);
  EXPECT_EQ(m.x, 5u);
  EXPECT_EQ(m.y, 1u);
  EXPECT_EQ(m.left, -1);
  EXPECT_EQ(m.top, 5);
  const auto& t = atlas.page(0).texels;
  auto at = [&](uint32_t x, uint32_t y) { return t[size_t{y} * 2048 + x]; };
  EXPECT_EQ(at(5, 1), 1);
  EXPECT_EQ(at(6, 1), 2);
  EXPECT_EQ(at(5, 2), 3);
  EXPECT_EQ(at(6, 2), 4);
  EXPECT_EQ(at(4, 1), 0);  // the first slot's gutter column
  EXPECT_EQ(at(3, 1), 9);
  EXPECT_EQ(atlas.page(0).dirty, (DirtyRows{0, 4}));
  EXPECT_EQ(atlas.page(0).frame_area, 6u + 4u);
  EXPECT_EQ(atlas.placements, 2u);
  EXPECT_EQ(atlas.place_mask(0, 3, {}, 0, 0).format, MaskFormat::Empty);
}

TEST(GlyphAtlasUpkeep, TrimKeepsTheWorkingSet) {
  GlyphAtlas atlas;
  for (uint16_t p = 0; p < 4; ++p)
    fill_page(atlas, p);
  for (int frame = 0; frame < 2; ++frame)
    atlas.frame_upkeep(0);
  // Little area this frame: keep 2 pages; the pages beyond are recycled and
  // dropped, the oldest full page among the kept ones recycled.
  atlas.frame_upkeep(0);
  EXPECT_EQ(atlas.page_count(), 2u);
  EXPECT_TRUE(atlas.page(0).empty());
}

TEST(GlyphAtlasUpkeep, FrameAreaSetsHowManyPagesStay) {
  struct Case {
    uint32_t protect;
    size_t pages_after;
  };
  for (const Case c : {Case{0, 7}, Case{1u << 7, 8}}) {
    GlyphAtlas atlas;
    for (uint16_t p = 0; p < 8; ++p)
      fill_page(atlas, p);
    // Five half pages of area: keep = 7. The last page is recycled and
    // dropped unless protected; the oldest full kept page is recycled.
    atlas.mark_page_used(0, 5u << 21);
    atlas.frame_upkeep(c.protect);
    EXPECT_EQ(atlas.page_count(), c.pages_after) << c.protect;
    EXPECT_TRUE(atlas.page(0).empty());
    EXPECT_FALSE(atlas.page(1).empty());
  }
}

TEST(GlyphAtlasGpuState, ResetMarksUsedRowsDirty) {
  GlyphAtlas atlas;
  ASSERT_TRUE(atlas.atlas_allocate(10, 30));
  EXPECT_FALSE(atlas.page(0).dirty);  // allocation alone writes nothing
  atlas.reset_gpu_state();
  EXPECT_EQ(atlas.page(0).dirty, (DirtyRows{0, 32}));
  GlyphAtlas empty;
  empty.reset_gpu_state();
  EXPECT_FALSE(empty.page(0).dirty);
}

TEST(GlyphAtlasGpuState, ResetMarksTheWholeOutlineStoreDirty) {
  GlyphAtlas atlas;
  // Three pages of outline texels, all uploaded already.
  ASSERT_TRUE(
      atlas.outlines.append_texels(std::vector<OutlineTexel>(2 * 1024 + 5), false).accepted);
  ASSERT_EQ(atlas.outlines.texels().size(), 3 * kOutlinePageTexels);
  ASSERT_TRUE(atlas.outlines.take_dirty());
  atlas.reset_gpu_state();
  EXPECT_EQ(atlas.outlines.take_dirty(), (OutlineDirtyPages{0, 3}));
  // A fresh store's one reserved page goes up too.
  GlyphAtlas fresh;
  fresh.reset_gpu_state();
  EXPECT_EQ(fresh.outlines.dirty(), (OutlineDirtyPages{0, 1}));
}

TEST(GlyphAtlasIcons, SlotsWithARingAndStaleGenerations) {
  GlyphAtlas atlas;
  const auto slot = atlas.alloc_icon_slot(2, std::vector<uint8_t>{1, 2, 3, 4});
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->width, 4u);
  EXPECT_EQ(slot->generation, atlas.page(0).id);
  const auto& t = atlas.page(0).texels;
  EXPECT_EQ(t[size_t{slot->y + 1} * 2048 + slot->x + 1], 1);
  EXPECT_EQ(t[size_t{slot->y + 2} * 2048 + slot->x + 2], 4);
  EXPECT_TRUE(atlas.slot_valid(*slot));
  EXPECT_FALSE(atlas.upload_icon_slot(*slot, slot->generation, 3, filled(3, 3)));
  const uint32_t area = atlas.page(0).frame_area;
  EXPECT_TRUE(atlas.refill_icon_slot(*slot, slot->generation, 2, filled(2, 2)));
  EXPECT_EQ(atlas.page(0).frame_area, area);
  EXPECT_TRUE(atlas.upload_icon_slot(*slot, slot->generation, 2, filled(2, 2)));
  EXPECT_EQ(atlas.page(0).frame_area, area + 16);
  EXPECT_FALSE(atlas.upload_icon_slot(*slot, slot->generation + 1, 2, filled(2, 2)));
  EXPECT_EQ(atlas.page_generation(5), 0u);
}

TEST(GlyphAtlasFills, ReserveTakeAndRequeue) {
  GlyphAtlas atlas;
  const FillParams sub{.pen_x = 3, .pen_y = 9, .record = 5, .scale = 0.01f, .mode = 3};
  const FillParams box{.pen_x = 1, .pen_y = 9, .record = 6, .scale = 0.01f, .mode = 0};
  EXPECT_EQ(atlas.atlas_reserve_gpu_fill(key_of(1), 30, 12, 0, 9, sub).format,
            MaskFormat::Subpixel);
  const PlacedMask b = atlas.atlas_reserve_gpu_fill(key_of(2), 10, 12, 0, 9, box);
  EXPECT_EQ(b.format, MaskFormat::Alpha);
  EXPECT_EQ(atlas.masks.at(key_of(2)).state, MaskState::FillQueued);
  EXPECT_FALSE(atlas.page(0).dirty);

  auto fills = atlas.atlas_take_gpu_fills(FillTake::Gpu);
  ASSERT_EQ(fills.size(), 1u);
  ASSERT_EQ(fills[0].records.size(), 2u);
  EXPECT_EQ(fills[0].records[1].x, b.x);
  EXPECT_EQ(fills[0].records[1].params, box);
  EXPECT_EQ(atlas.masks.at(key_of(1)).state, MaskState::Filled);
  EXPECT_TRUE(atlas.atlas_take_gpu_fills(FillTake::Gpu).empty());

  // An upload below the slots leaves them; one over them queues them again.
  atlas.atlas_requeue_gpu_fills(0, 20, 30);
  EXPECT_TRUE(atlas.atlas_take_gpu_fills(FillTake::Gpu).empty());
  atlas.atlas_requeue_gpu_fills(0, 0, 2048);
  fills = atlas.atlas_take_gpu_fills(FillTake::Cpu);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].records.size(), 2u);
  EXPECT_EQ(atlas.masks.at(key_of(1)).state, MaskState::Placed);
  EXPECT_TRUE(atlas.atlas_take_gpu_fills(FillTake::Cpu).empty());
}

TEST(GlyphAtlasFills, RecycledPageYieldsNoRecord) {
  GlyphAtlas atlas;
  ASSERT_EQ(atlas.atlas_reserve_gpu_fill(key_of(1), 2046, 2046, 0, 0, {}).page, 0u);
  atlas.frame_upkeep(0);
  atlas.frame_upkeep(0);
  fill_page(atlas, 0);  // recycles page 0
  EXPECT_TRUE(atlas.atlas_take_gpu_fills(FillTake::Gpu).empty());
  EXPECT_FALSE(atlas.masks.contains(key_of(1)));
}

TEST(GlyphMaskKeyTest, SignedZeroSizesDiffer) {
  GlyphMaskKey a{.size = 0.0f};
  GlyphMaskKey b{.size = -0.0f};
  EXPECT_FALSE(a == b);
  EXPECT_NE(hash_glyph_mask_key(a), hash_glyph_mask_key(b));
  b.size = 0.0f;
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace tarn
