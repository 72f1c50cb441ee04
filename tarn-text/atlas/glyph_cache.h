#pragma once

// The per-layout glyph cache: the glyph records of the lines of each drawn
// layout with every glyph's last atlas placement and phases, so that a
// text drawn again at the same phases pushes its quads without a mask
// lookup.

#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/fx_hash.h"
#include "platform/textlayout/text_edit.h"
#include "tarn-text/atlas/glyph_draw.h"
#include "tarn-text/layout/glyph_quad.h"
#include "tarn-text/layout/text_layout.h"

namespace tarn {

class MaskCache;

// What the glyph cache remembers of one glyph's last fetch.
enum class GlyphMemo : uint8_t { Nothing, Placed, Blank };

struct CachedGlyph {
  uint32_t glyph = 0;
  float x = 0;  // pen along the line, layout units
  float x_offset = 0, y_offset = 0;
  uint32_t text_offset = 0;
  PlacedMask placement;  // when Placed
  uint16_t run = 0;
  uint8_t x_phase = 0, y_phase = 0, tuning = 0;
  GlyphMemo state = GlyphMemo::Nothing;
};

// The part of a layout a draw can show, in layout coordinates: the lines
// meeting [top, bottom] (a top ≤ 0 starts at the first line) and, of
// those, the glyphs whose advance or ink comes within [left, right].
// Callers widen it by the reach of a glyph's ink past its pen.
struct GlyphBand {
  float top = -std::numeric_limits<float>::infinity();
  float bottom = std::numeric_limits<float>::infinity();
  float left = -std::numeric_limits<float>::infinity();
  float right = std::numeric_limits<float>::infinity();
};

struct GlyphCacheKey {
  uint64_t layout = 0;  // the shared layout record's address
  uint64_t table_hash = 0;
  uint8_t raster_config = 0;
  bool operator==(const GlyphCacheKey&) const = default;
};

struct GlyphCacheKeyHash {
  size_t operator()(const GlyphCacheKey& k) const {
    return static_cast<size_t>(base::fx_hash(k.layout, k.table_hash, k.raster_config));
  }
};

struct GlyphCacheEntry {
  std::vector<uint8_t> table;        // the per-colour table the hash was made from
  std::vector<uint64_t> line_index;  // first | end << 32, all bits while unprepared
  // The clusters of each prepared line the glyphs are of, from | to << 32
  // in visual order over the line's runs: those that may show in the band
  // it was first drawn in, or all.
  std::vector<uint64_t> line_clusters;
  std::vector<CachedGlyph> glyphs;
  std::vector<GlyphRunFont> runs;
  std::vector<int16_t> coords;
  base::Weak<textlayout::Layout> layout;
  uint64_t generation = 0;  // of the atlas, for the placements
  uint64_t last_used = 0;
  float scale = 0;
  // No glyph stands before the one ahead of it in text offset: a carry
  // finds placements by offset. Kept as the lines are prepared, so that an
  // edit does not walk the whole entry to learn it.
  bool in_text_order = true;

  // Weighs the capacities of the arrays.
  [[nodiscard]] uint64_t estimated_size() const;
};

// FNV-1a, 64-bit.
[[nodiscard]] uint64_t glyph_table_hash(std::span<const uint8_t> table);

class GlyphCache {
 public:
  // The quads of the glyphs in `band`, the glyphs not remembered fetched
  // from `masks`.
  void prepare_layout(const GlyphDrawCx& cx, MaskCache& masks, const TextLayout& layout,
                      float origin_x, float origin_y, float scale, bool want_offsets,
                      const GlyphBand& band, std::vector<GlyphQuad>& quads);
  // Once per painted frame: entries of dead layouts go, then the least
  // recently used beyond the budget.
  void frame_upkeep();
  // `layout` was shaped from `source` by an edit: its first draw takes
  // from the source's entry the placements of the glyphs the edit left as
  // they were, instead of looking them up again. The latest edit is kept.
  void note_edited(const TextLayout& layout, const TextLayout& source);
  // Before a layout changes in place.
  void forget_layout(const TextLayout& layout);
  void clear();

  size_t entry_count() const { return entries_.size(); }
  uint64_t total_bytes() const { return total_bytes_; }
  uint64_t lines_prepared() const { return lines_prepared_; }
  const GlyphCacheEntry* find(const GlyphCacheKey& key) const;

 private:
  void recycle_entry(GlyphCacheEntry entry);
  uint64_t sum_of_sizes() const;

  // The latest edited layout and the layout it was shaped from; the
  // weak references keep both records allocated, so that no other layout
  // takes either address meanwhile.
  struct Edited {
    uint64_t layout = 0;
    base::Weak<textlayout::Layout> pin;
    uint64_t source = 0;
    base::Weak<textlayout::Layout> source_pin;
    textlayout::TextEdit edit;  // from the source's text to the layout's
  };
  // The entry of the layout the one `key` names was edited from, while its
  // placements hold for the fresh entry `fresh` (the same atlas
  // generation, scale, table and configuration); none otherwise.
  const GlyphCacheEntry* source_entry(const GlyphCacheKey& key, const GlyphCacheEntry& fresh) const;

  std::optional<Edited> edited_;
  // The source's entry when its layout went before the edited one was
  // drawn (the commit drops it first): kept from one upkeep to the next.
  std::optional<std::pair<GlyphCacheKey, GlyphCacheEntry>> carried_;
  std::optional<GlyphCacheEntry> spare_;
  std::unordered_map<GlyphCacheKey, GlyphCacheEntry, GlyphCacheKeyHash> entries_;
  uint64_t total_bytes_ = 0;
  uint64_t frame_ = 0;
  uint64_t lines_prepared_ = 0;
};

}  // namespace tarn
