// Slots that the renderer fills from glyph outlines: reserved on the UI
// thread, listed per page until the renderer takes them, and queued again
// when an upload of CPU rows overwrites what the GPU drew.

#include <algorithm>
#include <cstring>
#include <utility>

#include "tarn-core/trace.h"
#include "tarn-text/atlas/glyph_atlas.h"

namespace tarn {

// The key is stored as FillQueued and listed for its page, and atlas_take_gpu_fills later turns it
// into a record. A refused allocation stores nothing under the key.
PlacedMask GlyphAtlas::atlas_reserve_gpu_fill(const GlyphMaskKey& key, uint32_t w, uint32_t h,
                                              int32_t left, int32_t top, const FillParams& params) {
  const auto at = atlas_allocate(w, h);
  if (!at) return PlacedMask{.format = MaskFormat::Empty};
  AtlasPage& page = pages_[at->page];
  // The CPU copy holds zeros under the slot; the GPU writes the texture.
  clear_ring(page, at->x, at->y, w, h);
  // Summed in 64 bits and clamped, so a large total stays at UINT32_MAX instead of wrapping.
  page.frame_area = static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{page.frame_area} + uint64_t{w} * h, UINT32_MAX));
  page.use = 2;
  ++placements;
  const MaskFormat format = params.mode == 3 ? MaskFormat::Subpixel : MaskFormat::Alpha;
  const PlacedMask slot{at->x, at->y, w, h, left, top, at->page, format};
  masks[key] = MaskEntry{MaskState::FillQueued, params, slot};
  // atlas_allocate may just have added a page that has no list yet.
  if (pending_fills_.size() <= at->page) pending_fills_.resize(at->page + 1);
  pending_fills_[at->page].push_back(key);
  text_timing_event("text.gpu_fills", 1);
  return slot;
}

void GlyphAtlas::atlas_requeue_gpu_fills(uint16_t page, uint32_t first_row, uint32_t end_row) {
  std::vector<GlyphMaskKey> lost;
  for (auto& [key, entry] : masks) {
    const PlacedMask& s = entry.slot;
    // The gutter rows count too: a slot at y 10 of height 5 spans rows 9 to 15, so an upload of
    // [15, 20) requeues it and one of [16, 20) does not.
    if (entry.state == MaskState::Filled && s.page == page && s.y <= end_row &&
        s.y + s.height + 1 > first_row) {
      entry.state = MaskState::FillQueued;
      lost.push_back(key);
    }
  }
  if (lost.empty()) return;
  if (pending_fills_.size() <= page) pending_fills_.resize(page + 1);
  auto& list = pending_fills_[page];
  list.insert(list.end(), lost.begin(), lost.end());
}

// The full row range meets every slot. Entries still FillQueued are already listed, so they are
// not added again.
void GlyphAtlas::return_gpu_fills_to_cpu() {
  gpu_fill_state = GpuFillState::CpuFills;
  for (uint16_t page = 0; page < pages_.size(); ++page)
    atlas_requeue_gpu_fills(page, 0, kAtlasPageSize);
}

std::vector<PageFills> GlyphAtlas::atlas_take_gpu_fills(FillTake mode) {
  std::vector<std::vector<GlyphMaskKey>> pending = std::exchange(pending_fills_, {});
  pending_fills_.resize(pages_.size());
  std::vector<PageFills> out;
  for (size_t page = 0; page < pending.size(); ++page) {
    PageFills fills{static_cast<uint16_t>(page), {}};
    for (const GlyphMaskKey& key : pending[page]) {
      auto it = masks.find(key);
      if (it == masks.end()) continue;
      MaskEntry& entry = it->second;
      // The lists hold bare keys, so the entry may have changed since. A key listed twice gives
      // one record, because the first visit moves its state on.
      if (entry.state != MaskState::FillQueued || entry.slot.page != page) continue;
      const PlacedMask& s = entry.slot;
      fills.records.push_back(GpuFillRecord{s.x, s.y, s.width, s.height, entry.fill});
      // Only Filled entries can be requeued by a later upload; Placed ones count as present in the
      // CPU copy.
      entry.state = mode == FillTake::Gpu ? MaskState::Filled : MaskState::Placed;
    }
    if (!fills.records.empty()) out.push_back(std::move(fills));
  }
  return out;
}

}  // namespace tarn
