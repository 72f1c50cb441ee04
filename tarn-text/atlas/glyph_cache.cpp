#include "tarn-text/atlas/glyph_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "base/float_math.h"
#include "tarn-text/atlas/emission.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/layout/run_font.h"

namespace tarn {
namespace {

constexpr uint64_t kUnprepared = ~uint64_t{0};
constexpr uint64_t kGlyphRecordBytes = 56;
constexpr uint64_t kLargeEntryBytes = uint64_t{2} << 20;
constexpr size_t kLargeEntryGlyphs = kLargeEntryBytes / kGlyphRecordBytes;  // 37,449
constexpr uint64_t kTrimAbove = uint64_t{8} << 20;
constexpr uint64_t kTrimTo = uint64_t{6} << 20;
constexpr size_t kMostEntries = 4096;
constexpr size_t kEntriesAfterTrim = 3072;
// Up to this many entries the upkeep looks at every entry each frame; a
// larger cache is looked through a slice of its buckets a frame, the whole
// within kSweepFrames frames.
constexpr size_t kWholeSweepEntries = 256;
constexpr size_t kSweepFrames = 8;
constexpr float kInvisibleSize = 0.002f;
// A line of up to this many clusters is prepared whole: searching it for
// the band costs about what preparing it does.
constexpr uint32_t kWholeLineClusters = 16;

uint8_t table_entry(std::span<const uint8_t> table, uint16_t index) {
  if (table.empty()) return 0;
  return index < table.size() ? table[index] : table[0];
}

void reset_entry(GlyphCacheEntry& entry, size_t line_count) {
  entry.line_index.assign(line_count, kUnprepared);
  entry.line_clusters.assign(line_count, 0);
  entry.glyphs.clear();
  entry.runs.clear();
  entry.coords.clear();
  entry.in_text_order = true;
}

bool drawable(const textlayout::Run& run) {
  return run.font != textlayout::kNoFont && run.font_size > kInvisibleSize;
}

// The clusters of a line's runs in visual order: position 0 is the first
// item's first cluster drawn, and the items follow one another.
struct ClusterSpan {
  uint32_t from = 0, to = 0;
  [[nodiscard]] uint64_t packed() const { return from | uint64_t{to} << 32; }
};
constexpr ClusterSpan kWholeLine{0, UINT32_MAX};

ClusterSpan unpack_span(uint64_t packed) {
  return {static_cast<uint32_t>(packed), static_cast<uint32_t>(packed >> 32)};
}

uint32_t cluster_at(const textlayout::LineItem& item, bool rtl, uint32_t k) {
  return rtl ? item.clusters.end - 1 - k : item.clusters.start + k;
}

void prepare_clusters(GlyphCacheEntry& entry, const textlayout::Layout& layout, size_t l,
                      ClusterSpan span) {
  const textlayout::Line& line = layout.lines[l];
  const uint64_t first = entry.glyphs.size();
  uint32_t last_offset = entry.glyphs.empty() ? 0 : entry.glyphs.back().text_offset;
  bool in_order = entry.in_text_order;
  uint32_t base = 0;  // the position after the items before
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind != textlayout::LineItem::Kind::Run) continue;
    const uint32_t start = base;
    base += item.clusters.size();
    const textlayout::Run& run = layout.runs[item.index];
    if (span.to <= start || span.from >= base || !drawable(run)) continue;
    const uint32_t lo = std::max(span.from, start) - start;
    const uint32_t hi = std::min(span.to, base) - start;
    GlyphRunFont font = glyph_run_font(layout, line, run);
    font.coords_start = static_cast<uint32_t>(entry.coords.size());
    entry.coords.insert(entry.coords.end(), layout.coords.begin() + run.coords.start,
                        layout.coords.begin() + run.coords.end);
    font.coords_end = static_cast<uint32_t>(entry.coords.size());
    const auto run_index = static_cast<uint16_t>(entry.runs.size());
    entry.runs.push_back(std::move(font));
    // Clusters are stored in logical order; a right-to-left run is drawn
    // from its last cluster. A draw starting past the item's first cluster
    // takes the pen the layout summed up to it, the very float a sum from
    // the item's start reaches.
    float pen = lo == 0 ? line.offset + line.indent + item.x
                        : layout.cluster_pens[cluster_at(item, run.rtl(), lo)];
    for (uint32_t k = lo; k < hi; ++k) {
      const textlayout::Cluster& cluster = layout.clusters[cluster_at(item, run.rtl(), k)];
      if (cluster.glyphs.size() > 0) {
        in_order = in_order && last_offset <= cluster.text.start;
        last_offset = cluster.text.start;
      }
      for (uint32_t g = cluster.glyphs.start; g < cluster.glyphs.end; ++g) {
        const textlayout::Glyph& glyph = layout.glyphs[g];
        // Filled in place: a record built aside and copied in is read back
        // wider than it was written, which stalls every glyph.
        CachedGlyph& cached = entry.glyphs.emplace_back();
        cached.glyph = glyph.id;
        cached.x = pen;
        cached.x_offset = glyph.x_offset;
        cached.y_offset = glyph.y_offset;
        cached.text_offset = cluster.text.start;
        cached.run = run_index;
        pen += glyph.advance;
      }
      pen += layout.justify_extra(line, cluster);
    }
  }
  entry.in_text_order = in_order;
  entry.line_index[l] = first | uint64_t{entry.glyphs.size()} << 32;
  entry.line_clusters[l] = span.packed();
}

// The first position on the line whose pen is not below `bound` (`above`
// false) or is above it (`above` true), or the line's cluster count; the
// line's pens ascend.
uint32_t first_pen_past(const textlayout::Layout& layout, const textlayout::Line& line,
                        double bound, bool above) {
  auto past = [&](float pen) { return above ? pen > bound : pen >= bound; };
  uint32_t base = 0;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind != textlayout::LineItem::Kind::Run) continue;
    const uint32_t count = item.clusters.size();
    const bool rtl = layout.runs[item.index].rtl();
    if (count == 0 || !past(layout.cluster_pens[cluster_at(item, rtl, count - 1)])) {
      base += count;
      continue;
    }
    uint32_t lo = 0, hi = count - 1;
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (past(layout.cluster_pens[cluster_at(item, rtl, mid)])) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return base + lo;
  }
  return base;
}

bool has_glyphs(const textlayout::Layout& layout, const textlayout::Line& line, uint32_t at) {
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind != textlayout::LineItem::Kind::Run) continue;
    const uint32_t count = item.clusters.size();
    if (at < count) {
      const bool rtl = layout.runs[item.index].rtl();
      return layout.clusters[cluster_at(item, rtl, at)].glyphs.size() > 0;
    }
    at -= count;
  }
  return false;
}

// Whether the line's glyphs may be found by searching its clusters' pens:
// they ascend, and every run on it draws (a run that draws nothing would
// leave the glyph after a cluster elsewhere than the next cluster).
bool searchable(const textlayout::Layout& layout, const textlayout::Line& line) {
  if (!line.pens_ascending || layout.cluster_pens.size() != layout.clusters.size()) return false;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind == textlayout::LineItem::Kind::Run && !drawable(layout.runs[item.index]))
      return false;
  }
  return true;
}

uint32_t cluster_count(const textlayout::Layout& layout, const textlayout::Line& line) {
  uint32_t count = 0;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind == textlayout::LineItem::Kind::Run) count += item.clusters.size();
  }
  return count;
}

// A bound moved outward by `reach` and by more than any rounding of the
// sums a glyph's test makes near it.
double widened(float bound, float reach, double direction) {
  if (!std::isfinite(bound)) return bound;
  const double b = bound;
  return b + direction * (static_cast<double>(reach) + 1.0 + std::abs(b) * 1e-6);
}

// The clusters of a line whose glyphs may reach into the band, and the
// glyph after them. A glyph shows when its pen, ink or advance (up to the
// next glyph's pen) reaches in: every glyph before the last one ahead of
// the first cluster whose pen comes within the band, less the farthest ink
// reach, has its pen, ink and next pen left of it; every glyph of the
// clusters from the first whose pen lies past the band's right, plus the
// farthest leftward ink, has its pen and ink right of it.
ClusterSpan band_clusters(const textlayout::Layout& layout, const textlayout::Line& line,
                          const GlyphBand& band) {
  constexpr float kAll = std::numeric_limits<float>::infinity();
  if (std::isnan(band.left) || std::isnan(band.right) || (band.left == -kAll && band.right == kAll))
    return kWholeLine;
  const uint32_t count = cluster_count(layout, line);
  if (count <= kWholeLineClusters || !searchable(layout, line)) return kWholeLine;
  const uint32_t first =
      first_pen_past(layout, line, widened(band.left, layout.glyph_reach, -1), false);
  const uint32_t past =
      first_pen_past(layout, line, widened(band.right, layout.glyph_reach, 1), true);
  uint32_t from = first;
  while (from > 0) {
    --from;
    if (has_glyphs(layout, line, from)) break;
  }
  uint32_t to = std::max(past, from);
  while (to < count && !has_glyphs(layout, line, to))
    ++to;
  to = std::min(to + 1, count);
  return from == 0 && to == count ? kWholeLine : ClusterSpan{from, to};
}

bool covers(ClusterSpan prepared, ClusterSpan wanted) {
  return prepared.from <= wanted.from && wanted.to <= prepared.to;
}

// Whether two runs' glyphs raster alike: the parts of the mask key a
// run's font gives.
bool same_mask_font(const GlyphRunFont& a, const GlyphRunFont& b) {
  return a.font_id == b.font_id && a.face_index == b.face_index &&
         a.instance_key == b.instance_key &&
         std::bit_cast<uint32_t>(a.size) == std::bit_cast<uint32_t>(b.size) && a.skew == b.skew &&
         a.embolden == b.embolden;
}

// The entry of the layout an edited one was shaped from, and the edit: a
// glyph the edit left in place finds its placement there. A placement is
// the mask of a glyph of a font at a phase and tuning, so one taken from
// any glyph of the same id and font is right; the draw still compares the
// phases and tuning.
struct Carry {
  const GlyphCacheEntry& from;
  textlayout::TextEdit edit;
  size_t next = 0;  // where the glyph after the last one taken stands
  // The last pair of runs compared, source's and fresh's, and whether
  // their glyphs raster alike: a run's glyphs are taken one after another.
  std::optional<uint32_t> compared;
  bool same_font = false;
};

bool same_run_font(Carry& carry, uint16_t from_run, uint16_t run, const GlyphRunFont& font) {
  const uint32_t pair = uint32_t{from_run} << 16 | run;
  if (carry.compared != pair) {
    carry.compared = pair;
    carry.same_font = same_mask_font(carry.from.runs[from_run], font);
  }
  return carry.same_font;
}

void take_placement(Carry& carry, uint64_t generation, const GlyphRunFont& font, CachedGlyph& g) {
  const GlyphCacheEntry& from = carry.from;
  const textlayout::TextEdit& edit = carry.edit;
  if (from.generation != generation) return;
  uint64_t at = g.text_offset;
  if (at >= edit.new_end) {
    at = static_cast<uint64_t>(static_cast<int64_t>(at) - edit.delta());
  } else if (at >= edit.start) {
    return;
  }
  // Glyphs are drawn in text order, mostly one after the other.
  auto first =
      from.glyphs.begin() + static_cast<std::ptrdiff_t>(std::min(carry.next, from.glyphs.size()));
  if (first == from.glyphs.end() || first->text_offset != at) {
    first = std::lower_bound(
        from.glyphs.begin(), from.glyphs.end(), at,
        [](const CachedGlyph& old, uint64_t offset) { return old.text_offset < offset; });
  }
  for (auto it = first; it != from.glyphs.end() && it->text_offset == at; ++it) {
    if (it->state == GlyphMemo::Nothing || it->glyph != g.glyph ||
        !same_run_font(carry, it->run, g.run, font))
      continue;
    g.placement = it->placement;
    g.x_phase = it->x_phase;
    g.y_phase = it->y_phase;
    g.tuning = it->tuning;
    g.state = it->state;
    carry.next = static_cast<size_t>(it - from.glyphs.begin()) + 1;
    return;
  }
}

struct Drawing {
  const GlyphDrawCx& cx;
  MaskCache& masks;
  GlyphCacheEntry& entry;
  float origin_x, origin_y, scale;
  bool want_offsets;
  ColorRunCursor colors;
  std::vector<GlyphQuad>& quads;
  std::optional<Carry>& carry;
  int32_t last_run = -1;
  float baseline = 0, pixel_size = 0;
  GlyphGrid grid = {};  // of the last run's size
  // The row of the last glyph's y, while the run stays the same.
  bool row_known = false;
  float row_y = 0;
  DeviceRow row = {};
  // The atlas area the glyphs drawn since the last mark took on one page,
  // marked in one sum before anything else looks at the pages: before a
  // fetch, which may recycle one, on a change of page and at the end.
  bool page_pending = false;
  uint16_t pending_page = 0;
  uint32_t pending_area = 0;
};

void mark_pending_page(Drawing& d) {
  if (!d.page_pending) return;
  d.cx.atlas.mark_page_used(d.pending_page, d.pending_area);
  d.page_pending = false;
}

void note_page_use(Drawing& d, uint16_t page, uint32_t area) {
  if (d.page_pending && (page != d.pending_page || area > UINT32_MAX - d.pending_area))
    mark_pending_page(d);
  if (!d.page_pending) {
    d.page_pending = true;
    d.pending_page = page;
    d.pending_area = 0;
  }
  d.pending_area += area;
}

void draw_glyph(Drawing& d, CachedGlyph& g) {
  GlyphCacheEntry& entry = d.entry;
  if (entry.generation != d.cx.atlas.generation) {
    entry.generation = d.cx.atlas.generation;
    for (CachedGlyph& other : entry.glyphs)
      other.state = GlyphMemo::Nothing;
  }
  const GlyphRunFont& font = entry.runs[g.run];
  if (g.state == GlyphMemo::Nothing && d.carry)
    take_placement(*d.carry, d.cx.atlas.generation, font, g);
  if (g.run != d.last_run) {
    d.last_run = g.run;
    d.baseline = base::round_half_away(font.baseline * d.scale + d.origin_y);
    d.pixel_size = font.size * d.scale;
    d.grid = pen_grid(d.cx, d.pixel_size);
    d.row_known = false;
  }
  const bool unscaled = d.scale == 1.0f;
  const float x =
      unscaled ? g.x + d.origin_x + g.x_offset : (g.x + g.x_offset) * d.scale + d.origin_x;
  const float y = d.baseline + (unscaled ? g.y_offset : g.y_offset * d.scale);
  // The same y on the same grid gives the same row, bit for bit.
  if (!d.row_known || std::bit_cast<uint32_t>(y) != std::bit_cast<uint32_t>(d.row_y)) {
    d.row = glyph_device_row(d.grid, y);
    d.row_y = y;
    d.row_known = true;
  }
  const GlyphPen pen{x, y, glyph_device_position(d.grid, x, d.row)};
  const DevicePosition& at = pen.at;
  const uint16_t color_index = d.colors.index_at(g.text_offset);
  const uint8_t tuning = table_entry(entry.table, color_index);
  const uint32_t text_offset = d.want_offsets ? g.text_offset : 0;
  if (g.state != GlyphMemo::Nothing && g.x_phase == at.x_phase && g.y_phase == at.y_phase &&
      g.tuning == tuning) {
    if (g.state == GlyphMemo::Placed) {
      note_page_use(d, g.placement.page, g.placement.width * g.placement.height);
      GlyphQuad quad = mask_quad(g.placement, at.x, at.y);
      quad.text_offset = text_offset;
      quad.color_index = color_index;
      d.quads.push_back(quad);
    }
    return;
  }
  const std::span<const int16_t> coords(entry.coords.data() + font.coords_start,
                                        font.coords_end - font.coords_start);
  mark_pending_page(d);
  const MaskFetch f =
      d.masks.fetch(d.cx, font, coords, g.glyph, pen, d.scale, color_index, text_offset, d.quads);
  const bool passing = f.status == FetchStatus::Passing;
  g.placement = f.status == FetchStatus::Placed ? f.mask : PlacedMask{};
  g.x_phase = passing ? 0 : f.x_phase;
  g.y_phase = passing ? 0 : f.y_phase;
  g.tuning = passing ? 0 : tuning;
  g.state = f.status == FetchStatus::Placed     ? GlyphMemo::Placed
            : f.status == FetchStatus::NoPixels ? GlyphMemo::Blank
                                                : GlyphMemo::Nothing;
}

// Whether a glyph of a line [.., end) may show in the band: its pen, ink
// offset or advance (up to the next glyph's pen) reaches into it. A long
// line in a narrow field draws only what the field shows.
bool within_band(const std::vector<CachedGlyph>& glyphs, uint64_t g, uint64_t end,
                 const GlyphBand& band) {
  const CachedGlyph& glyph = glyphs[g];
  const float ink = glyph.x + glyph.x_offset;
  const float reach = g + 1 < end ? std::max(glyphs[g + 1].x, ink) : ink;
  return reach >= band.left && std::min(glyph.x, ink) <= band.right;
}

// The keys of the entries whose layouts are gone, among the buckets the
// upkeep looks at in this frame: every bucket of a small cache, else every
// kSweepFrames-th, a different set each frame. A dead layout's record stays
// allocated while its entry holds a weak reference, so no new layout can take
// its address (the key) before the entry goes.
template <class Entries>
std::vector<GlyphCacheKey> dead_entries(const Entries& entries, uint64_t frame) {
  std::vector<GlyphCacheKey> dead;
  auto look = [&](const GlyphCacheKey& key, const GlyphCacheEntry& entry) {
    if (entry.layout.strong_count() == 0) dead.push_back(key);
  };
  if (entries.size() <= kWholeSweepEntries) {
    for (const auto& [key, entry] : entries)
      look(key, entry);
    return dead;
  }
  for (size_t b = frame % kSweepFrames; b < entries.bucket_count(); b += kSweepFrames) {
    for (auto it = entries.cbegin(b); it != entries.cend(b); ++it)
      look(it->first, it->second);
  }
  return dead;
}

}  // namespace

uint64_t GlyphCacheEntry::estimated_size() const {
  return table.capacity() + 8 * (line_index.capacity() + line_clusters.capacity()) +
         kGlyphRecordBytes * glyphs.capacity() + 64 * runs.capacity() + 2 * coords.capacity() + 528;
}

uint64_t glyph_table_hash(std::span<const uint8_t> table) {
  uint64_t h = 0xcbf29ce484222325;
  for (const uint8_t b : table)
    h = (h ^ b) * 0x100000001b3;
  return h;
}

void GlyphCache::prepare_layout(const GlyphDrawCx& cx, MaskCache& masks, const TextLayout& layout,
                                float origin_x, float origin_y, float scale, bool want_offsets,
                                const GlyphBand& band, std::vector<GlyphQuad>& quads) {
  const TextRenderMode mode = cx.render_mode;
  const GlyphRasterConfig& config = cx.raster_config;
  const std::span<const uint8_t> table = cx.darkening_levels;
  const GlyphCacheKey key{
      reinterpret_cast<uint64_t>(layout.get()), glyph_table_hash(table),
      raster_config_byte(mode, config.darkening, config.flatten_curves, config.vertical_alignment)};
  const size_t line_count = layout->lines.size();
  auto it = entries_.find(key);
  uint64_t size_before = 0;
  std::optional<Carry> carry;
  if (it == entries_.end()) {
    GlyphCacheEntry fresh = spare_ ? std::move(*spare_) : GlyphCacheEntry{};
    spare_.reset();
    fresh.layout = layout.downgrade();
    fresh.table.assign(table.begin(), table.end());
    fresh.generation = cx.atlas.generation;
    fresh.last_used = frame_;
    fresh.scale = scale;
    reset_entry(fresh, line_count);
    if (const GlyphCacheEntry* from = source_entry(key, fresh)) {
      carry.emplace(*from, edited_->edit);
      // The source took the spare record with it: its size is a fair
      // guess of this one's.
      fresh.glyphs.reserve(from->glyphs.capacity());
      fresh.runs.reserve(from->runs.capacity());
      fresh.coords.reserve(from->coords.capacity());
    }
    // Entries stay where they are when the map grows: the carry's holds.
    it = entries_.emplace(key, std::move(fresh)).first;
  } else {
    GlyphCacheEntry& entry = it->second;
    size_before = entry.estimated_size();
    const bool same =
        std::bit_cast<uint32_t>(entry.scale) == std::bit_cast<uint32_t>(scale) &&
        std::equal(entry.table.begin(), entry.table.end(), table.begin(), table.end());
    if (!same && entry.last_used + 1 >= frame_) {
      // Drawn in another configuration just now: leave the entry to that
      // one and draw this call uncached.
      emit_glyph_run(cx, masks, *layout, origin_x, origin_y, scale, want_offsets, band.top,
                     band.bottom, quads);
      return;
    }
    if (!same || entry.glyphs.size() > kLargeEntryGlyphs) {
      entry.table.assign(table.begin(), table.end());
      entry.scale = scale;
      reset_entry(entry, line_count);
    }
    entry.last_used = frame_;
  }
  GlyphCacheEntry& entry = it->second;
  if (entry.line_index.size() != line_count) reset_entry(entry, line_count);

  Drawing d{cx,       masks, entry,        origin_x,
            origin_y, scale, want_offsets, ColorRunCursor(cx.color_runs),
            quads,    carry};
  for (size_t l = first_line_in_band(*layout, band.top); l < line_count; ++l) {
    if (!(band.bottom >= layout->lines[l].metrics.top)) break;
    const ClusterSpan wanted = band_clusters(*layout, layout->lines[l], band);
    if (entry.line_index[l] == kUnprepared) {
      prepare_clusters(entry, *layout, l, wanted);
      ++lines_prepared_;
    } else if (!covers(unpack_span(entry.line_clusters[l]), wanted)) {
      // Another band of a line drawn before: the whole line, once.
      prepare_clusters(entry, *layout, l, kWholeLine);
      ++lines_prepared_;
    }
    const uint64_t first = entry.line_index[l] & 0xffffffff, end = entry.line_index[l] >> 32;
    for (uint64_t g = first; g < end; ++g) {
      if (within_band(entry.glyphs, g, end, band)) draw_glyph(d, entry.glyphs[g]);
    }
  }
  mark_pending_page(d);
  const uint64_t size_after = entry.estimated_size();
  total_bytes_ =
      total_bytes_ + size_after >= size_before ? total_bytes_ + size_after - size_before : 0;
}

uint64_t GlyphCache::sum_of_sizes() const {
  uint64_t total = 0;
  for (const auto& [key, entry] : entries_)
    total += entry.estimated_size();
  return total;
}

void GlyphCache::recycle_entry(GlyphCacheEntry entry) {
  if (kGlyphRecordBytes * entry.glyphs.capacity() > kLargeEntryBytes) return;
  if (spare_ && spare_->glyphs.capacity() >= entry.glyphs.capacity()) return;
  reset_entry(entry, 0);
  entry.table.clear();
  entry.layout = {};
  spare_ = std::move(entry);
}

void GlyphCache::frame_upkeep() {
  ++frame_;
  spare_.reset();
  // The carried entry served the draw of the edited layout; its arrays
  // become the spare the next edit's fresh entry is filled in, instead of
  // being freed here and allocated again by the next key. That holds them
  // one frame longer, at most the 2 MiB a spare may weigh: an unused spare
  // goes at the next upkeep.
  if (carried_) recycle_entry(std::move(carried_->second));
  carried_.reset();
  const std::vector<GlyphCacheKey> dead = dead_entries(entries_, frame_);
  for (const GlyphCacheKey& key : dead) {
    auto it = entries_.find(key);
    total_bytes_ -= std::min(total_bytes_, it->second.estimated_size());
    if (edited_ && key.layout == edited_->source && !carried_) {
      carried_.emplace(key, std::move(it->second));
    } else {
      recycle_entry(std::move(it->second));
    }
    entries_.erase(it);
  }
  const uint64_t total = entries_.size() > kMostEntries ? UINT64_MAX : total_bytes_;
  if (total <= kTrimAbove) return;
  std::vector<std::pair<uint64_t, GlyphCacheKey>> by_age;
  by_age.reserve(entries_.size());
  for (const auto& [key, entry] : entries_)
    by_age.emplace_back(entry.last_used, key);
  std::sort(by_age.begin(), by_age.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  uint64_t left = total_bytes_;
  for (const auto& [last_used, key] : by_age) {
    if (left <= kTrimTo && entries_.size() <= kEntriesAfterTrim) break;
    auto it = entries_.find(key);
    left -= std::min(left, it->second.estimated_size());
    entries_.erase(it);
  }
  total_bytes_ = left;
}

void GlyphCache::note_edited(const TextLayout& layout, const TextLayout& source) {
  edited_ = Edited{reinterpret_cast<uint64_t>(layout.get()), layout.downgrade(),
                   reinterpret_cast<uint64_t>(source.get()), source.downgrade(),
                   textlayout::find_text_edit(source->text, layout->text)};
  // An entry carried for the edit before stays to the next upkeep, which
  // makes its arrays the spare this edit's entry is filled in: an edit is
  // noted before the upkeep that precedes its draw. It is never taken for
  // this edit's source, for the weak reference it holds keeps its layout's
  // address from any other layout.
}

const GlyphCacheEntry* GlyphCache::source_entry(const GlyphCacheKey& key,
                                                const GlyphCacheEntry& fresh) const {
  if (!edited_ || edited_->layout != key.layout) return nullptr;
  GlyphCacheKey from_key = key;
  from_key.layout = edited_->source;
  const GlyphCacheEntry* from = nullptr;
  if (const auto it = entries_.find(from_key); it != entries_.end()) {
    from = &it->second;
  } else if (carried_ && carried_->first == from_key) {
    from = &carried_->second;
  } else {
    return nullptr;
  }
  const bool holds = from->generation == fresh.generation &&
                     std::bit_cast<uint32_t>(from->scale) == std::bit_cast<uint32_t>(fresh.scale) &&
                     from->table == fresh.table;
  // The placements are found by text offset.
  return holds && from->in_text_order ? from : nullptr;
}

void GlyphCache::forget_layout(const TextLayout& layout) {
  if (layout.weak_count() == 0) return;
  const auto address = reinterpret_cast<uint64_t>(layout.get());
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first.layout == address) {
      recycle_entry(std::move(it->second));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  total_bytes_ = sum_of_sizes();
}

void GlyphCache::clear() {
  entries_.clear();
  spare_.reset();
  edited_.reset();
  carried_.reset();
  total_bytes_ = 0;
}

const GlyphCacheEntry* GlyphCache::find(const GlyphCacheKey& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace tarn
