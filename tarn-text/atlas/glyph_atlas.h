#pragma once

// The glyph atlas of a text context: single-channel pages of 2048 × 2048
// texels holding glyph masks and icon rasters, a shelf allocator with a
// transparent one-texel gutter around every slot, page recycling when the
// atlas is full, the per-frame trim to the working set, and the mask table
// from glyph mask keys to where each mask lies.

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "tarn-text/icon/atlas_port.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/outline/row_fill.h"
#include "tarn-text/outline/store.h"

namespace tarn {

// What the renderer does with outline masks, as it said when it last
// prepared the atlas texture for drawing.
enum class GpuFillState : uint8_t {
  // Masks are filled on the CPU; glyphs may still be drawn from outlines.
  CpuFills,
  // The renderer fills outline masks into the atlas itself.
  GpuFills,
  // Masks are filled on the CPU and no glyph is drawn from its outline.
  NoOutlines,
};

// The identity of one rasterised glyph mask; the size compares by its bits.
struct GlyphMaskKey {
  uint64_t font_id = 0;
  uint32_t face_index = 0;
  uint32_t glyph = 0;
  float size = 0;
  uint64_t instance_key = 0;
  uint8_t x_phase = 0;  // sixtieths
  uint8_t y_phase = 0;  // quarters
  uint32_t tuning = 0;  // luminance class, or the bits of the darkening amount
  uint8_t raster_config = 0;
  uint8_t skew = 0;
  uint8_t embolden = 0;

  friend bool operator==(const GlyphMaskKey& a, const GlyphMaskKey& b) {
    return a.font_id == b.font_id && a.face_index == b.face_index && a.glyph == b.glyph &&
           std::bit_cast<uint32_t>(a.size) == std::bit_cast<uint32_t>(b.size) &&
           a.instance_key == b.instance_key && a.x_phase == b.x_phase && a.y_phase == b.y_phase &&
           a.tuning == b.tuning && a.raster_config == b.raster_config && a.skew == b.skew &&
           a.embolden == b.embolden;
  }
};

// The multiply-rotate hash over the fields in declared order.
[[nodiscard]] uint64_t hash_glyph_mask_key(const GlyphMaskKey& key);

struct GlyphMaskKeyHash {
  size_t operator()(const GlyphMaskKey& key) const {
    return static_cast<size_t>(hash_glyph_mask_key(key));
  }
};

// One fill the renderer draws into a page.
struct GpuFillRecord {
  uint32_t x = 0, y = 0, w = 0, h = 0;
  FillParams params;
};

struct PageFills {
  uint16_t page = 0;
  std::vector<GpuFillRecord> records;
};

enum class MaskState : uint32_t {
  Blank = 0,       // no visible pixels; kept when pages are recycled
  Placed = 1,      // the texels are in the page
  FillQueued = 2,  // the renderer is to fill the slot from the outline
  Filled = 3,      // filled in the texture only; the CPU copy holds zeros
};

struct MaskEntry {
  MaskState state = MaskState::Blank;
  FillParams fill;  // FillQueued and Filled
  PlacedMask slot;  // all but Blank
};

// Rows changed on the CPU side and not yet uploaded; end exclusive.
struct DirtyRows {
  uint32_t first = 0;
  uint32_t end = 0;
  friend bool operator==(const DirtyRows&, const DirtyRows&) = default;
};

struct AtlasPage {
  std::vector<uint8_t> texels;  // 2048 × 2048 once allocated
  uint64_t stamp = 1;           // generation at which the page was last started empty
  uint32_t pen_x = 1;
  uint32_t row_y = 1;
  uint32_t row_height = 0;
  uint32_t frame_area = 0;  // texels placed or drawn this frame, saturating
  uint8_t use = 0;          // 2 this frame, 1 the previous frame, 0 neither
  bool full = false;        // a placement failed for lack of room
  uint64_t id = 1;          // identity of the content, never 0
  std::optional<DirtyRows> dirty;

  bool empty() const { return pen_x <= 1 && row_y <= 1 && row_height == 0; }
};

struct AtlasPosition {
  uint16_t page = 0;
  uint32_t x = 0, y = 0;
};

enum class FillTake : uint8_t {
  Gpu = 0,  // the renderer fills the texture: the entries become Filled
  Cpu = 2,  // the CPU painter writes the texels: the entries become Placed
};

inline constexpr size_t kMaxExtraPages = 7;

class GlyphAtlas final : public icon::IconAtlas {
 public:
  GlyphAtlas();

  // Reserves a rectangle (texels untouched); none when nothing can hold it.
  std::optional<AtlasPosition> atlas_allocate(uint32_t w, uint32_t h);
  // Places h rows of w coverage bytes with a cleared gutter; format Empty
  // when refused.
  PlacedMask place_mask(uint32_t w, uint32_t h, std::span<const uint8_t> coverage, int32_t left,
                        int32_t top);
  // Reserves a slot that the renderer fills from the outline and stores the
  // key as FillQueued; format Subpixel for mode 3, Empty when refused.
  PlacedMask atlas_reserve_gpu_fill(const GlyphMaskKey& key, uint32_t w, uint32_t h, int32_t left,
                                    int32_t top, const FillParams& params);
  // The renderer is about to upload [first_row, end_row) of the page: the
  // fills there are lost and queued again.
  void atlas_requeue_gpu_fills(uint16_t page, uint32_t first_row, uint32_t end_row);
  std::vector<PageFills> atlas_take_gpu_fills(FillTake mode);
  // The GPU that filled masks is gone and the CPU paints from here on: its
  // fills, which the pages in memory hold as zeros, are queued again for
  // the CPU's fill, and no more are asked of the GPU.
  void return_gpu_fills_to_cpu();

  // Once per painted frame; bit i of `protect` keeps page i.
  void frame_upkeep(uint32_t protect);
  // The texture was made anew: every used row of the pages and the whole
  // outline store are to be uploaded again.
  void reset_gpu_state();
  void mark_page_used(uint16_t page, uint32_t area);
  // Widens the page's changed rows to cover `rows`.
  void mark_rows_dirty(uint16_t page, DirtyRows rows);
  // Each page's changed rows, cleared, for an upload; advances the fill
  // serial.
  std::vector<std::optional<DirtyRows>> take_dirty_rows();
  // The pages recycled since the last call, for the icon slot table.
  std::vector<uint16_t> take_recycled_pages();

  size_t page_count() const { return pages_.size(); }
  // The page's texels for a fill written on the CPU; empty before its first
  // placement.
  std::span<uint8_t> page_texels(uint16_t page) { return pages_[page].texels; }
  const AtlasPage& page(uint16_t index) const { return pages_[index]; }

  // The icon port.
  std::optional<icon::AtlasSlot> alloc_icon_slot(uint32_t size,
                                                 std::span<const uint8_t> mask) override;
  bool upload_icon_slot(const icon::AtlasSlot& slot, uint64_t generation, uint32_t size,
                        std::span<const uint8_t> mask) override;
  bool refill_icon_slot(const icon::AtlasSlot& slot, uint64_t generation, uint32_t size,
                        std::span<const uint8_t> mask) override;
  uint64_t page_generation(uint16_t page) const override;
  void count_used(uint16_t page, uint32_t area) override { mark_page_used(page, area); }
  uint64_t fill_serial() const override { return fill_serial_; }

  std::unordered_map<GlyphMaskKey, MaskEntry, GlyphMaskKeyHash> masks;
  uint64_t placements = 0;
  // Grows whenever a page is started empty; placements remembered from an
  // older generation must be looked up again.
  uint64_t generation = 1;
  // Written by the renderer.
  GpuFillState gpu_fill_state = GpuFillState::CpuFills;
  // Written by the text system: text asks for per-channel coverage, and
  // its masks are made three texels a pixel.
  bool subpixel_asked = false;
  bool subpixel_masks = false;
  // The outline records of glyphs drawn or filled from their outlines.
  OutlineStore outlines;

 private:
  std::optional<AtlasPosition> try_place(uint16_t index, uint32_t w, uint32_t h);
  std::optional<uint16_t> recycling_victim() const;
  void recycle(uint16_t index);
  void add_page();
  uint64_t take_page_id();
  void clear_ring(AtlasPage& page, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
  void write_icon(AtlasPage& page, uint32_t x, uint32_t y, uint32_t n,
                  std::span<const uint8_t> mask);
  bool rewrite_icon(const icon::AtlasSlot& slot, uint64_t page_id, uint32_t size,
                    std::span<const uint8_t> mask);

  std::vector<AtlasPage> pages_;  // page 0 first
  std::vector<std::vector<GlyphMaskKey>> pending_fills_;
  std::vector<uint16_t> recycled_;
  uint64_t next_page_id_ = 2;
  uint64_t fill_serial_ = 1;
};

}  // namespace tarn
