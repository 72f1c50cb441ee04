#include "tarn/render/cpu_boot/first_frame_masks.h"

#include <gtest/gtest.h>

#include "platform/textlayout/font_data.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/context.h"
#include "tarn/render/cpu_boot/pool.h"

namespace tarn {
namespace {

TEST(FirstFrameMasks, OneThreadPerFifteenHundredTexels) {
  struct Case {
    std::uint64_t area;
    std::uint32_t pool;
    std::uint32_t extra;
  };
  for (const Case c :
       {Case{0, 4, 0}, Case{1500, 4, 0}, Case{1501, 4, 1}, Case{1501, 0, 0}, Case{100000, 3, 3}})
    EXPECT_EQ(mask_fill_extra_threads(c.area, c.pool), c.extra) << c.area;
}

GlyphMaskKey key_of(std::uint32_t glyph) {
  return GlyphMaskKey{.glyph = glyph};
}

TEST(FirstFrameMasks, RowsAroundEachMaskAreMergedIntoThePagesDirtyRows) {
  GlyphAtlas atlas;
  PaintPool pool(2);
  fill_first_frame_masks(atlas, pool);
  EXPECT_FALSE(atlas.page(0).dirty.has_value());

  const std::vector<std::uint8_t> mask(4, 9);
  (void)atlas.place_mask(2, 2, mask, 0, 0);
  (void)atlas.take_dirty_rows();
  atlas.mark_rows_dirty(0, {10, 20});
  // An outline without pieces: a blank mask, its rows marked all the same.
  const PlacedMask queued = atlas.atlas_reserve_gpu_fill(key_of(1), 3, 5, 0, 0, {});
  ASSERT_NE(queued.format, MaskFormat::Empty);
  fill_first_frame_masks(atlas, pool);
  ASSERT_TRUE(atlas.page(0).dirty.has_value());
  EXPECT_EQ(atlas.page(0).dirty->first, std::min(10u, queued.y - 1));
  EXPECT_EQ(atlas.page(0).dirty->end, std::max(20u, queued.y + 5 + 1));
  EXPECT_EQ(atlas.masks.at(key_of(1)).state, MaskState::Placed);
}

constexpr const char* kDejaVuFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A text context holding DejaVu Sans in an outline render mode.
struct DejaVu {
  std::shared_ptr<const textlayout::FontData> data = *textlayout::FontData::read_file(kDejaVuFont);
  std::unique_ptr<TextContext> cx;
  GlyphRunFont font;
  explicit DejaVu(GpuFillState fill_state) {
    const std::span<const uint8_t> files[] = {data->bytes()};
    cx = TextContext::create(files, "DejaVu Sans", "");
    cx->set_text_render_mode(TextRenderMode::OutlineExact);
    cx->atlas.gpu_fill_state = fill_state;
    const textlayout::Face& face = cx->fonts.collection.face(0);
    font.data = face.data;
    font.font_id = face.data->id();
    font.size = 16;
  }
  void fetch(std::uint32_t glyph, float x, float y) {
    std::vector<GlyphQuad> quads;
    const GlyphDrawCx draw = cx->glyph_draw();
    (void)cx->mask_cache()->fetch(draw, font, {}, glyph, glyph_pen(draw, x, y, font.size), 1, 0, 7,
                                  quads);
  }
};

// Masks left for the GPU and filled on the CPU before the first frame are
// the masks the CPU fills when it places them itself.
TEST(FirstFrameMasks, FilledPagesEqualPagesFilledOnTheCpuFromTheStart) {
  DejaVu cpu(GpuFillState::CpuFills);
  DejaVu gpu(GpuFillState::GpuFills);
  // DejaVu glyph ids: 43 "H", 68 "a", 93 "z"; at several pen phases.
  for (DejaVu* d : {&cpu, &gpu}) {
    for (std::uint32_t glyph : {43u, 68u, 93u, 68u})
      for (float x : {3.0f, 10.3f, 20.7f, 31.5f})
        d->fetch(glyph, x, 20.25f);
  }
  ASSERT_FALSE(gpu.cx->atlas.masks.empty());
  PaintPool pool(3);
  fill_first_frame_masks(gpu.cx->atlas, pool);
  ASSERT_EQ(cpu.cx->atlas.page_count(), gpu.cx->atlas.page_count());
  EXPECT_TRUE(cpu.cx->atlas.page(0).texels == gpu.cx->atlas.page(0).texels);
  for (const auto& [key, entry] : gpu.cx->atlas.masks)
    EXPECT_NE(entry.state, MaskState::FillQueued);
  EXPECT_TRUE(gpu.cx->atlas.atlas_take_gpu_fills(FillTake::Cpu).empty());
}

// A window that falls back to the CPU after the GPU filled its masks: the
// CPU's pages held zeros under those masks until they are queued again.
TEST(FirstFrameMasks, MasksTheGpuFilledAreFilledOnTheCpuAfterAFallBack) {
  DejaVu cpu(GpuFillState::CpuFills);
  DejaVu gpu(GpuFillState::GpuFills);
  for (DejaVu* d : {&cpu, &gpu})
    for (std::uint32_t glyph : {43u, 68u, 93u})
      for (float x : {3.0f, 10.3f, 20.7f})
        d->fetch(glyph, x, 20.25f);
  ASSERT_FALSE(gpu.cx->atlas.atlas_take_gpu_fills(FillTake::Gpu).empty());
  ASSERT_FALSE(cpu.cx->atlas.page(0).texels == gpu.cx->atlas.page(0).texels);
  gpu.cx->atlas.return_gpu_fills_to_cpu();
  EXPECT_EQ(gpu.cx->atlas.gpu_fill_state, GpuFillState::CpuFills);
  PaintPool pool(2);
  fill_first_frame_masks(gpu.cx->atlas, pool);
  EXPECT_TRUE(cpu.cx->atlas.page(0).texels == gpu.cx->atlas.page(0).texels);
  for (const auto& [key, entry] : gpu.cx->atlas.masks)
    EXPECT_NE(entry.state, MaskState::Filled);
  // Glyphs met later are placed by the CPU at once.
  gpu.fetch(75u, 40.0f, 20.25f);
  EXPECT_TRUE(gpu.cx->atlas.atlas_take_gpu_fills(FillTake::Cpu).empty());
}

}  // namespace
}  // namespace tarn
