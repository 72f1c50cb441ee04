/*
 * Packs glyph masks and icons into byte pages in rows, and tracks which rows need uploading and
 * which pages may be reused. New content gets its rectangle from atlas_allocate, which tries the
 * existing pages before it recycles or adds one; the caller then writes the texels and marks the
 * page used. frame_upkeep ages those marks once a frame, and recycling_victim chooses by them.
 * Recycling gives a page a new id and raises the generation, which is how holders of old slots
 * find them stale.
 */
#include "tarn-text/atlas/glyph_atlas.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/fatal.h"
#include "base/fx_hash.h"
#include "base/int_math.h"

namespace tarn {

namespace {

constexpr size_t kPageBytes = size_t{kAtlasPageSize} * kAtlasPageSize;

// One range per page, so distant changes also cover the rows between: 10 to 20 and 100 to 110
// become 10 to 110. Slots filled only in the texture can lie in between, which is why
// atlas_requeue_gpu_fills exists.
void merge_dirty(AtlasPage& page, uint32_t first, uint32_t end) {
  if (!page.dirty) {
    page.dirty = DirtyRows{first, end};
    return;
  }
  page.dirty->first = std::min(page.dirty->first, first);
  page.dirty->end = std::max(page.dirty->end, end);
}

void mark_used(AtlasPage& page, uint64_t area) {
  page.frame_area =
      base::saturating_cast<uint32_t>(base::saturating_add(uint64_t{page.frame_area}, area));
  page.use = 2;
}

void ensure_texels(AtlasPage& page) {
  if (page.texels.empty()) page.texels.assign(kPageBytes, 0);
}

uint8_t* row_at(AtlasPage& page, uint32_t y) {
  return page.texels.data() + size_t{y} * kAtlasPageSize;
}

}  // namespace

// The size is hashed by its bits, as operator== compares it, so equal keys hash alike; 0.0 and
// -0.0 are different keys.
uint64_t hash_glyph_mask_key(const GlyphMaskKey& k) {
  return base::fx_hash(k.font_id, k.face_index, k.glyph, std::bit_cast<uint32_t>(k.size),
                       k.instance_key, k.x_phase, k.y_phase, k.tuning, k.raster_config, k.skew,
                       k.embolden);
}

GlyphAtlas::GlyphAtlas() : pages_(1), pending_fills_(1) {}

// Fills a row from left to right, then opens the next below the tallest slot. From pen 1, a slot
// 10 wide takes columns 1 to 10 and moves the pen to 12, leaving column 11 as gutter. The >= tests
// keep the last column and row free, so clear_ring stays inside the page.
std::optional<AtlasPosition> GlyphAtlas::try_place(uint16_t index, uint32_t w, uint32_t h) {
  AtlasPage& page = pages_[index];
  if (page.pen_x + w >= kAtlasPageSize) {
    page.row_y += page.row_height + 1;
    page.pen_x = 1;
    page.row_height = 0;
  }
  if (page.row_y + h >= kAtlasPageSize) {
    page.full = true;
    return std::nullopt;
  }
  AtlasPosition at{index, page.pen_x, page.row_y};
  page.pen_x += w + 1;
  page.row_height = std::max(page.row_height, h);
  return at;
}

// Non-empty pages only: the idle one started empty longest ago, else, when
// extra pages exist, the oldest one not used in this frame.
std::optional<uint16_t> GlyphAtlas::recycling_victim() const {
  auto oldest = [&](auto qualifies) -> std::optional<uint16_t> {
    std::optional<uint16_t> best;
    for (uint16_t i = 0; i < pages_.size(); ++i) {
      const AtlasPage& p = pages_[i];
      if (p.empty() || !qualifies(p)) continue;
      if (!best || p.stamp < pages_[*best].stamp) best = i;
    }
    return best;
  };
  if (auto idle = oldest([](const AtlasPage& p) { return p.use == 0; })) return idle;
  // A lone page used in this frame or the previous one is kept; atlas_allocate adds a second page
  // instead.
  if (pages_.size() == 1) return std::nullopt;
  return oldest([](const AtlasPage& p) { return p.use != 2; });
}

std::optional<AtlasPosition> GlyphAtlas::atlas_allocate(uint32_t w, uint32_t h) {
  if (w == 0 || h == 0 || w > kMaxSlotSide || h > kMaxSlotSide) return std::nullopt;
  std::optional<AtlasPosition> at;
  for (uint16_t i = 0; i < pages_.size() && !at; ++i) {
    if (!pages_[i].full) at = try_place(i, w, h);
  }
  // A page is marked full once any one size fails, so a smaller rectangle may still fit there.
  for (uint16_t i = 0; i < pages_.size() && !at; ++i)
    at = try_place(i, w, h);
  if (!at) {
    // Without a qualifying victim a page is added while there is room for
    // one, rather than failing with pages to spare.
    if (auto victim = recycling_victim()) {
      recycle(*victim);
      at = try_place(*victim, w, h);
    } else if (pages_.size() - 1 < kMaxExtraPages) {
      add_page();
      at = try_place(static_cast<uint16_t>(pages_.size() - 1), w, h);
    }
  }
  // Page 0 starts without texels and gets them at its first placement.
  if (at) ensure_texels(pages_[at->page]);
  return at;
}

// Skips 0 on wrapping, since page_generation returns 0 for a page that does not exist.
uint64_t GlyphAtlas::take_page_id() {
  const uint64_t id = next_page_id_++;
  if (next_page_id_ == 0) next_page_id_ = 1;
  return id;
}

// Drops everything that points into the page before it is reused. Blank entries have no slot and
// stay. The texels keep their old bytes, so each later placement has to clear its own gutter.
void GlyphAtlas::recycle(uint16_t index) {
  std::erase_if(masks, [&](const auto& entry) {
    return entry.second.state != MaskState::Blank && entry.second.slot.page == index;
  });
  if (index < pending_fills_.size()) pending_fills_[index].clear();
  recycled_.push_back(index);
  AtlasPage& page = pages_[index];
  page.stamp = ++generation;
  page.id = take_page_id();
  page.pen_x = 1;
  page.row_y = 1;
  page.row_height = 0;
  page.frame_area = 0;
  page.use = 0;
  page.full = false;
  page.dirty.reset();
}

void GlyphAtlas::add_page() {
  AtlasPage page;
  page.id = take_page_id();
  page.stamp = ++generation;
  page.texels.assign(kPageBytes, 0);
  // This may move the pages in memory, so take a reference to a page after atlas_allocate, not
  // before.
  pages_.push_back(std::move(page));
}

// Zeroes the slot and one texel around it, w + 2 bytes in each of h + 2 rows. It needs x and y of
// at least 1, which try_place ensures by starting both at 1.
void GlyphAtlas::clear_ring(AtlasPage& page, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  for (uint32_t row = y - 1; row <= y + h; ++row)
    std::memset(row_at(page, row) + x - 1, 0, w + 2);
}

PlacedMask GlyphAtlas::place_mask(uint32_t w, uint32_t h, std::span<const uint8_t> coverage,
                                  int32_t left, int32_t top) {
  if (coverage.size() < size_t{w} * h) base::fatal("atlas: mask shorter than its size");
  const auto at = atlas_allocate(w, h);
  if (!at) return PlacedMask{.format = MaskFormat::Empty};
  AtlasPage& page = pages_[at->page];
  clear_ring(page, at->x, at->y, w, h);
  for (uint32_t row = 0; row < h; ++row) {
    std::memcpy(row_at(page, at->y + row) + at->x, coverage.data() + size_t{row} * w, w);
  }
  // Includes the gutter rows above and below, so that their zeros replace old texels in the
  // texture as well.
  merge_dirty(page, at->y - 1, at->y + h + 1);
  mark_used(page, uint64_t{w} * h);
  ++placements;
  return PlacedMask{at->x, at->y, w, h, left, top, at->page, MaskFormat::Alpha};
}

void GlyphAtlas::mark_page_used(uint16_t index, uint32_t area) {
  if (index < pages_.size()) mark_used(pages_[index], area);
}

// Run once a frame, after the frame's areas have been added up. Recycling here ignores the use
// marks: only the protect bits hold a page back, and they reach no further than page 31.
void GlyphAtlas::frame_upkeep(uint32_t protect) {
  auto is_protected = [&](size_t i) { return i < 32 && (protect >> i & 1) != 0; };
  uint64_t area = 0;
  size_t full = 0;
  for (const AtlasPage& p : pages_) {
    area += p.frame_area;
    full += p.full ? 1 : 0;
  }
  // One page more for each 2,097,152 texels used, half a page's worth: an area of 5,000,000 gives
  // 2 + 2 = 4. The cap of 8 equals page 0 plus kMaxExtraPages.
  const size_t keep = 2 + static_cast<size_t>(std::min<uint64_t>(area >> 21, 6));
  size_t extras = pages_.size() - 1;
  if (extras >= keep || full >= keep) {
    std::optional<uint16_t> oldest_full;
    // At most one full page among those kept is emptied per call, the one started longest ago,
    // which makes room without dropping the whole working set.
    for (uint16_t i = 0; i < std::min(extras + 1, keep); ++i) {
      if (!pages_[i].full || is_protected(i)) continue;
      if (!oldest_full || pages_[i].stamp < pages_[*oldest_full].stamp) oldest_full = i;
    }
    if (oldest_full) recycle(*oldest_full);
    for (size_t i = keep; i <= extras; ++i) {
      if (!is_protected(i) && !pages_[i].empty()) recycle(static_cast<uint16_t>(i));
    }
    // Pages go from the end only, so the indices held in slots stay right; a protected last page
    // stops the removal.
    while (extras >= keep && !is_protected(extras) && pages_[extras].empty()) {
      pages_.pop_back();
      if (pending_fills_.size() > pages_.size()) pending_fills_.resize(pages_.size());
      --extras;
    }
  }
  for (size_t i = 0; i < pages_.size(); ++i) {
    AtlasPage& p = pages_[i];
    // A page left unused turns idle at the second upkeep: 2, then 1, then 0.
    p.use = p.use == 2 ? 1 : 0;
    p.frame_area = 0;
    if (is_protected(i)) p.use = 2;
  }
}

void GlyphAtlas::reset_gpu_state() {
  for (AtlasPage& p : pages_) {
    if (p.empty()) {
      p.dirty.reset();
    } else {
      // Reaches the gutter below the open row: row_y 100 and height 20 give rows 0 to 120, end
      // 121.
      p.dirty = DirtyRows{0, std::min(p.row_y + p.row_height + 1, kAtlasPageSize)};
    }
  }
  outlines.mark_all_dirty();
}

void GlyphAtlas::mark_rows_dirty(uint16_t page, DirtyRows rows) {
  if (page < pages_.size()) merge_dirty(pages_[page], rows.first, rows.end);
}

std::vector<std::optional<DirtyRows>> GlyphAtlas::take_dirty_rows() {
  std::vector<std::optional<DirtyRows>> rows;
  rows.reserve(pages_.size());
  for (AtlasPage& p : pages_)
    rows.push_back(std::exchange(p.dirty, std::nullopt));
  if (++fill_serial_ == 0) fill_serial_ = 1;
  return rows;
}

std::vector<uint16_t> GlyphAtlas::take_recycled_pages() {
  return std::exchange(recycled_, {});
}

// The slot is n + 2 on a side and the mask starts one texel inside it. For n = 16 each row written
// is 20 bytes: gutter, border, 16 of mask, border, gutter.
void GlyphAtlas::write_icon(AtlasPage& page, uint32_t x, uint32_t y, uint32_t n,
                            std::span<const uint8_t> mask) {
  // A two-texel transparent ring: the slot's own border and the gutter.
  for (uint32_t row : {y - 1, y, y + n + 1, y + n + 2}) {
    std::memset(row_at(page, row) + x - 1, 0, n + 4);
  }
  for (uint32_t r = 0; r < n; ++r) {
    uint8_t* row = row_at(page, y + 1 + r) + x - 1;
    row[0] = row[1] = 0;
    std::memcpy(row + 2, mask.data() + size_t{r} * n, n);
    row[n + 2] = row[n + 3] = 0;
  }
  merge_dirty(page, y - 1, y + n + 3);
}

std::optional<icon::AtlasSlot> GlyphAtlas::alloc_icon_slot(uint32_t size,
                                                           std::span<const uint8_t> mask) {
  if (mask.size() < size_t{size} * size) base::fatal("atlas: icon mask shorter than its size");
  const auto at = atlas_allocate(size + 2, size + 2);
  if (!at) return std::nullopt;
  AtlasPage& page = pages_[at->page];
  write_icon(page, at->x, at->y, size, mask);
  mark_used(page, uint64_t{size + 2} * (size + 2));
  return icon::AtlasSlot{at->x, at->y, size + 2, size + 2, at->page, true, page.id};
}

bool GlyphAtlas::rewrite_icon(const icon::AtlasSlot& slot, uint64_t page_id, uint32_t size,
                              std::span<const uint8_t> mask) {
  if (slot.width != size + 2 || slot.height != size + 2) return false;
  // A recycled page has a new id, so a stale slot is refused before it can overwrite whatever now
  // lies there.
  if (slot.page >= pages_.size() || pages_[slot.page].id != page_id) return false;
  if (mask.size() < size_t{size} * size) base::fatal("atlas: icon mask shorter than its size");
  write_icon(pages_[slot.page], slot.x, slot.y, size, mask);
  return true;
}

bool GlyphAtlas::upload_icon_slot(const icon::AtlasSlot& slot, uint64_t page_id, uint32_t size,
                                  std::span<const uint8_t> mask) {
  if (!rewrite_icon(slot, page_id, size, mask)) return false;
  mark_used(pages_[slot.page], uint64_t{size + 2} * (size + 2));
  return true;
}

// Unlike upload_icon_slot, this does not mark the page used, so a refill alone does not keep it
// from being recycled.
bool GlyphAtlas::refill_icon_slot(const icon::AtlasSlot& slot, uint64_t page_id, uint32_t size,
                                  std::span<const uint8_t> mask) {
  return rewrite_icon(slot, page_id, size, mask);
}

uint64_t GlyphAtlas::page_generation(uint16_t index) const {
  return index < pages_.size() ? pages_[index].id : 0;
}

}  // namespace tarn
