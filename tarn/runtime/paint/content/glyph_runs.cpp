#include "tarn/runtime/paint/content/glyph_runs.h"

#include <bit>
#include <cmath>
#include <optional>
#include <utility>

#include "base/fx_hash.h"
#include "tarn-core/image.h"
#include "tarn-motion/reveal_phase.h"
#include "tarn-text/atlas/emission.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/context.h"
#include "tarn-text/paint/glyph_record.h"
#include "tarn-text/paint/text_records.h"
#include "tarn-text/paragraphs/isolates.h"
#include "tarn/runtime/paint/content/scaled_texts.h"

namespace tarn {

namespace {

constexpr std::uint64_t kAgingPeriod = 64;

std::uint64_t bits(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

std::uint64_t add_color(std::uint64_t h, const Vec4& c) {
  for (float v : {c.x, c.y, c.z, c.w})
    h = base::fx_add(h, bits(v));
  return h;
}

SpanColor span_color(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

// Where the emitter is told to put the paragraph, and the band it is to
// emit, in the paragraph's own units.
struct Emission {
  float x = 0.0f, y = 0.0f;              // the emission origin
  float drawn_x = 0.0f, drawn_y = 0.0f;  // where the paragraph is drawn
  GlyphBand band;
  bool colors_vary = false;
  bool cacheable = false;
  bool outlines = false;  // its glyphs draw from their outlines
  std::optional<QuadMapping> mapping;
};

// While its scale changes, and one pass after, a text in an outline
// render mode draws its glyphs straight from their outlines: sharp at each
// scale, where masks would be stretched or made anew at every step.
bool draws_from_outlines(NodeGlyphs& n) {
  if (!fills_from_outlines(n.text.effective_render_mode()) ||
      n.text.atlas.gpu_fill_state == GpuFillState::NoOutlines)
    return false;
  return draws_scaled_text(n.scaled_texts, n.node_id, n.raster_mode != RasterMode::FollowScale);
}

Emission plan_emission(NodeGlyphs& n, const ParagraphGlyphs& p) {
  Emission e;
  e.drawn_x = n.origin_x;
  e.drawn_y = n.origin_y + p.top * n.node_scale;
  const bool at_origin = n.raster_mode == RasterMode::FollowScale;
  e.x = at_origin ? e.drawn_x : 0.0f;
  e.y = at_origin ? e.drawn_y : 0.0f;
  if (n.node_scale > 0.0001f) {
    e.band.top = (n.band_top - e.drawn_y) / n.node_scale - n.band_margin;
    e.band.bottom = (n.band_bottom - e.drawn_y) / n.node_scale + n.band_margin;
    // Glyphs left or right of what the clip keeps are culled anyway; a
    // slide wants every glyph's box.
    if (n.cull && n.slide_boxes == nullptr) {
      const Vec4& keep = n.cull_clip ? *n.cull_clip : n.clip;
      e.band.left = (keep.x - e.drawn_x) / n.node_scale - n.band_margin;
      e.band.right = (keep.z - e.drawn_x) / n.node_scale + n.band_margin;
    }
  }
  e.colors_vary = n.colors.colors_vary() || n.reveal != nullptr;
  e.outlines = draws_from_outlines(n);
  e.cacheable = !e.colors_vary && !n.direct && n.shift[0] == 0.0f && n.shift[1] == 0.0f &&
                at_origin && !n.flight_destination && !e.outlines;
  if (n.raster_scale != n.node_scale || e.x != e.drawn_x || e.y != e.drawn_y)
    e.mapping = QuadMapping{e.x, e.y, e.drawn_x, e.drawn_y, n.node_scale / n.raster_scale};
  return e;
}

// Everything a cached run's records depend on besides the layout itself.
// The atlas generation is part of it: once a page has been recycled, the
// texel positions the run recorded may hold other glyphs.
std::uint64_t run_content_hash(const NodeGlyphs& n, const ParagraphGlyphs& p, const Emission& e) {
  std::uint64_t h = 0;
  for (float v : {e.drawn_x, e.drawn_y, e.band.top, e.band.bottom, e.band.left, e.band.right,
                  n.raster_scale, n.device_scale, n.node_scale, n.shift[0], n.shift[1]})
    h = base::fx_add(h, bits(v));
  h = add_color(h, srgb_encode_color(n.colors.content, n.colors.opacity, n.colors.encode));
  h = base::fx_add(h, n.colors.encode ? 1 : 0);
  h = base::fx_add(h, std::to_underlying(n.text.effective_render_mode()));
  h = base::fx_add(h, n.text.atlas.generation);
  h = add_color(h, n.clip);
  if (n.cull_clip) h = add_color(h, *n.cull_clip);
  for (std::size_t i = 0; i < 4; ++i)
    h = base::fx_add(base::fx_add(h, bits(n.fade.widths[i])), bits(n.fade.starts[i]));
  for (const TextSpan& r : p.runs) {
    h = base::fx_add(base::fx_add(h, r.start), r.end);
    if (r.color)
      h = add_color(h, srgb_encode_color(Color{r.color->r, r.color->g, r.color->b, r.color->a},
                                         n.colors.opacity, n.colors.encode));
  }
  return base::fx_add(h, p.runs.size());
}

void emit(NodeGlyphs& n, const ParagraphGlyphs& p, const Emission& e) {
  n.quads.clear();
  n.text.set_paint_colors(span_color(n.colors.content), p.runs);
  n.text.glyph_offset_x = n.shift[0];
  n.text.glyph_offset_y = n.shift[1];
  // The per-layout cache would hand back the masks it remembers.
  n.text.outline_glyphs = e.outlines;
  if (n.direct || e.outlines) {
    emit_glyph_run(n.text, *p.layout, e.x, e.y, n.raster_scale, e.colors_vary, e.band.top,
                   e.band.bottom, n.quads);
  } else {
    n.text.prepare_layout_glyphs(p.layout, e.x, e.y, n.raster_scale, e.colors_vary, e.band,
                                 n.quads);
  }
  n.text.glyph_offset_x = 0.0f;
  n.text.glyph_offset_y = 0.0f;
  n.text.outline_glyphs = false;
}

GlyphQuad placed(GlyphQuad q, const std::optional<QuadMapping>& m) {
  if (!m) return q;
  q.x = m->to_x + (q.x - m->from_x) * m->factor;
  q.y = m->to_y + (q.y - m->from_y) * m->factor;
  q.width *= m->factor;
  q.height *= m->factor;
  return q;
}

std::uint64_t source_offset_of(const ParagraphGlyphs& p, std::uint32_t display) {
  if (p.view == nullptr) return display;
  return source_offset(*p.view, display) + p.view->start;
}

// Turns the emitted quads into records; returns whether the run may be
// stored, with its atlas use.
bool convert_quads(NodeGlyphs& n, const ParagraphGlyphs& p, const Emission& e,
                   std::vector<GlyphPageUse>& pages) {
  bool recordable = e.cacheable;
  if (n.flight_destination) return false;
  // Most texts of a long list lie outside the band: packing the clip's
  // fade for them would serve no record.
  if (n.quads.empty()) return recordable;
  const Vec4& cull_clip = n.cull_clip ? *n.cull_clip : n.clip;
  GlyphRunRecords run(n.clip, n.fade);
  // Where no selection, span or link colours a glyph, its style run alone
  // does: glyphs of the run of the glyph before take its fill.
  const bool by_run = !n.colors.colors_vary();
  std::optional<std::uint16_t> filled_run;
  Vec4 run_fill;
  for (const GlyphQuad& quad : n.quads) {
    const GlyphQuad drawn = placed(quad, e.mapping);
    const bool outside = quad_outside_clip(drawn, cull_clip);
    if (n.slide_boxes != nullptr) {
      n.slide_boxes->push_back({{drawn.x, drawn.y, drawn.x + drawn.width, drawn.y + drawn.height},
                                static_cast<std::uint8_t>(outside ? 0 : 1)});
    }
    if (n.cull && outside) continue;
    const bool offset_used = !by_run || n.reveal != nullptr;
    const std::uint64_t offset = offset_used ? source_offset_of(p, quad.text_offset) : 0;
    if (!by_run || filled_run != quad.color_index) {
      run_fill = srgb_encode_color(glyph_item_color(n.colors, p.runs, quad.color_index, offset),
                                   n.colors.opacity, n.colors.encode);
      if (by_run) filled_run = quad.color_index;
    }
    Vec4 fill = run_fill;
    if (n.reveal != nullptr) {
      const float f = reveal_factor(*n.reveal, offset, n.now);
      if (f <= 0.0f) continue;
      fill = {fill.x * f, fill.y * f, fill.z * f, fill.w * f};
    }
    if (recordable) recordable = record_page_use(pages, quad);
    ++n.draw_items;
    std::optional<Instance> record = glyph_quad_draw_item(quad, n.text, n.images, fill, run);
    if (!record) continue;
    if (e.mapping) map_glyph_record(*record, quad, *e.mapping);
    n.out.push_back(*record);
  }
  return recordable;
}

}  // namespace

bool band_reaches_lines(const textlayout::Layout& layout, float top, float bottom) {
  // The first line starts at the layout's origin and each next one where
  // the last ends: a band that ends above the origin reaches none, known
  // without a read of the lines, which a text far out of view has long
  // out of the cache.
  if (!(bottom >= 0.0f)) return false;
  const std::size_t first = first_line_in_band(layout, top);
  return first < layout.lines.size() && bottom >= layout.lines[first].metrics.top;
}

bool quad_outside_clip(const GlyphQuad& q, const Vec4& clip) {
  return q.x + q.width < clip.x || q.x > clip.z || q.y > clip.w || q.y + q.height < clip.y;
}

bool record_page_use(std::vector<GlyphPageUse>& pages, const GlyphQuad& q) {
  if (q.image != 0 || q.kind == GlyphQuadKind::Outline) return false;
  const float width = q.format == MaskFormat::Subpixel ? q.width * 3.0f : q.width;
  const auto area = static_cast<std::uint32_t>(std::max(width * q.height, 0.0f));
  const auto page =
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(q.atlas_y) / kAtlasPageSize);
  for (GlyphPageUse& use : pages) {
    if (use.page == page) {
      use.area += area;
      return true;
    }
  }
  pages.push_back({page, area});
  return true;
}

std::size_t GlyphRunCache::KeyHash::operator()(const Key& k) const {
  return static_cast<std::size_t>(base::fx_hash(k.node_id, k.layout));
}

void GlyphRunCache::begin_pass() {
  ++pass_;
  if (pass_ % kAgingPeriod != 0) return;
  std::erase_if(entries_,
                [this](const auto& e) { return pass_ - e.second.last_used >= kAgingPeriod; });
}

bool GlyphRunCache::replay(std::uint64_t node_id, const TextLayout& layout,
                           std::uint64_t content_hash, std::vector<Instance>& out,
                           GlyphAtlas& atlas, std::uint64_t& draw_items) {
  auto it = entries_.find(Key{node_id, reinterpret_cast<std::uint64_t>(layout.get())});
  if (it == entries_.end() || it->second.content_hash != content_hash) return false;
  GlyphRunCacheEntry& entry = it->second;
  std::optional<TextLayout> alive = entry.layout.upgrade();
  if (!alive || !TextLayout::ptr_eq(*alive, layout)) return false;
  entry.last_used = pass_;
  out.insert(out.end(), entry.instances.begin(), entry.instances.end());
  for (const GlyphPageUse& use : entry.pages)
    atlas.mark_page_used(use.page, use.area);
  draw_items += entry.item_count;
  ++hits_;
  return true;
}

void GlyphRunCache::store(const TextLayout& layout, GlyphRunCacheEntry entry) {
  entry.layout = layout.downgrade();
  entry.last_used = pass_;
  entries_.insert_or_assign(Key{entry.node_id, reinterpret_cast<std::uint64_t>(layout.get())},
                            std::move(entry));
}

void paint_paragraph_glyphs(NodeGlyphs& n, const ParagraphGlyphs& p) {
  const Emission e = plan_emission(n, p);
  // A paragraph out of the band, as most of a long list's texts are, needs
  // no hash, colour tables, glyph cache entry or stored run.
  if (!band_reaches_lines(*p.layout, e.band.top, e.band.bottom)) return;
  std::uint64_t hash = 0;
  if (e.cacheable) {
    hash = run_content_hash(n, p, e);
    if (n.cache.replay(n.node_id, p.layout, hash, n.out, n.text.atlas, n.draw_items)) return;
  }
  const std::size_t first = n.out.size();
  const std::uint64_t items_before = n.draw_items;
  emit(n, p, e);
  std::vector<GlyphPageUse> pages;
  const bool recordable = convert_quads(n, p, e, pages);
  n.quads.clear();
  if (!recordable) return;
  GlyphRunCacheEntry entry;
  entry.node_id = n.node_id;
  entry.instances.assign(n.out.begin() + static_cast<std::ptrdiff_t>(first), n.out.end());
  entry.pages = std::move(pages);
  entry.content_hash = hash;
  entry.item_count = n.draw_items - items_before;
  n.cache.store(p.layout, std::move(entry));
}

}  // namespace tarn
