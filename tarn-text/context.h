#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/rc.h"
#include "platform/textlayout/builder.h"
#include "tarn-core/image.h"
#include "tarn-text/atlas/color_glyphs.h"
#include "tarn-text/atlas/glyph_atlas.h"
#include "tarn-text/atlas/glyph_cache.h"
#include "tarn-text/atlas/glyph_draw.h"
#include "tarn-text/atlas/mask_cache.h"
#include "tarn-text/fonts/fallback.h"
#include "tarn-text/fonts/hidden_axes.h"
#include "tarn-text/fonts/registration.h"
#include "tarn-text/fonts/trak.h"
#include "tarn-text/glyph_emission.h"
#include "tarn-text/icon_slots.h"
#include "tarn-text/layout/adjust.h"
#include "tarn-text/layout/direction.h"
#include "tarn-text/layout/generational_cache.h"
#include "tarn-text/layout/line_breaking.h"
#include "tarn-text/layout/recent_layouts.h"
#include "tarn-text/layout/shaped_text.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn-text/measure.h"
#include "tarn-text/paint_colors.h"
#include "tarn-text/paragraphs/records.h"
#include "tarn-text/raster/outline_mask.h"
#include "tarn-text/render_mode.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

struct PrebuiltMaskTable;
struct ScriptFallbackRow;

struct TextDescription;

enum class FontFamilySpecTag : uint8_t { Primary = 0, Second = 1, Named = 2, Monospace = 3 };
struct FontFamilySpec {
  FontFamilySpecTag tag = FontFamilySpecTag::Primary;
  std::string named;
  bool operator==(const FontFamilySpec&) const = default;
};

// (spec, weight by its bits, italic): the key of the per-style font caches.
struct FontStyleKey {
  FontFamilySpec spec;
  uint32_t weight_bits = 0;
  bool italic = false;
  auto operator<=>(const FontStyleKey& o) const {
    if (auto c = spec.tag <=> o.spec.tag; c != 0) return c;
    if (auto c = spec.named <=> o.spec.named; c != 0) return c;
    if (auto c = weight_bits <=> o.weight_bits; c != 0) return c;
    return italic <=> o.italic;
  }
  bool operator==(const FontStyleKey&) const = default;
};

struct LayoutCacheEntry {
  TextLayout layout;
  uint64_t text_key = 0;
  uint32_t generation = 0;
  uint32_t cost = 0;
  uint32_t step = 0;
  // How many times keys had left the text-key map when this text was last
  // seen mapped to a layout.
  uint64_t mapped_at_drops = 0;
  // The narrowest width from which on the text broken again at that width
  // is laid out as this layout: its lines stand there, as its breaking
  // (no block passes) keeps them, and are set from their start, which no
  // width moves.
  std::optional<float> alike_from;
};

// The layout found, as `held_plain_layout` holds it.
[[nodiscard]] HeldPlainLayout held_found_layout(const FoundPlainLayout& found);

struct ShapedTextEntry {
  SharedShapedText shaped;
  uint32_t generation = 0;
  uint32_t cost = 0;
};

// An elided text kept for reuse: its layout, the bytes [cut_start, cut_end)
// of the full text its "…" stands for, and the full text's layout key, by
// which an edit of the text evicts it.
struct TruncationEntry {
  TextLayout layout;
  uint64_t cut_start = 0;
  uint64_t cut_end = 0;
  uint64_t layout_key = 0;
  uint32_t generation = 0;
  uint32_t cost = 0;
};

// Whether a shaping call reads and fills the context's caches.
enum class CacheMode : uint8_t {
  UseCaches,
  Bypass,
  // A secret or uncached text: bypasses the caches and builds from nothing,
  // so no earlier layout of another text seeds it.
  FreshBuilder,
};

// The inputs of one shaping call.
struct ShapeRequest {
  std::optional<uint64_t> text_key;
  std::string_view text;
  std::span<const TextSpan> spans;
  std::span<const BlockStyle> blocks;
  std::span<const InlineItem> inline_items;
  TextStyle style;
  float scale = 1;
  std::optional<float> max_width;  // device pixels
  uint32_t line_limit = 0;         // lines kept after breaking; 0: all
  uint8_t alignment = 0;
  bool no_wrap = false;
  bool allow_pretty = false;
  CacheMode cache_mode = CacheMode::UseCaches;
  TextDirection direction = TextDirection::Unspecified;
};

// The parts of a shaping request that break and align a text, which key
// its layout beside the text's own key.
struct BreakKeyParts {
  FamilyKind family_kind = FamilyKind::Primary;
  std::optional<float> max_width;  // device pixels
  std::span<const BlockStyle> blocks;
  uint32_t line_limit = 0;
  uint8_t alignment = 0;
  bool allow_pretty = false;
};
// The key `shape` caches the layout of the text at `text_key` under.
[[nodiscard]] uint64_t shaped_layout_key(uint64_t text_key, const BreakKeyParts& parts);
// The key the layout of a plain request with `key` is cached under at
// `params`.
[[nodiscard]] uint64_t plain_layout_key(const PlainMeasureKey& key, const MeasureParams& params);
// Whether a text broken with these parts has its lines balanced: for the
// primary and named faces, and only where the text wraps.
[[nodiscard]] inline bool balances_lines(const BreakKeyParts& parts) {
  return (static_cast<uint8_t>(parts.family_kind) & 1) == 0 && parts.max_width &&
         parts.allow_pretty;
}

enum class DirectWriteSlot : uint8_t { NotTried, Unavailable };

// The text state of one UI thread: fonts, family settings, fallback and
// the shaping caches.
class TextContext {
 public:
  // An empty collection, no family lists, render mode 4.
  static std::unique_ptr<TextContext> empty();
  // Registers the font files (none: the built-in Inter faces), then loads
  // the families the two lists name.
  static std::unique_ptr<TextContext> create(std::span<const std::span<const uint8_t>> font_files,
                                             std::string_view primary, std::string_view secondary);

  TextLayout shape(const ShapeRequest& request);
  // The one entry through which layout turns a text element into shaped
  // text: one layout, or a list of paragraphs reusing `previous`.
  MeasuredText measure_text(const TextMeasureRequest& request, const MeasureParams& params,
                            const MeasuredText* previous);
  // The layout `measure_text` hands back for a plain request with `key` at
  // `params`, when the cache holds it; null when it does not.
  const TextLayout* cached_plain_layout(const PlainMeasureKey& key, const MeasureParams& params);
  // The same, with the width from which the text wrapped is laid out as
  // that layout.
  std::optional<HeldPlainLayout> held_plain_layout(const PlainMeasureKey& key,
                                                   const MeasureParams& params);
  // The layout `held_plain_layout` would hold, found without counting as a
  // use, and that layout taken as its hit, while the cache held it
  // unchanged since; none once it may not have, when the measure asks
  // `held_plain_layout`. `layout_key` is the key's at `params`, as
  // `plain_layout_key` makes it.
  [[nodiscard]] std::optional<FoundPlainLayout> find_plain_layout(const PlainMeasureKey& key,
                                                                  const MeasureParams& params,
                                                                  uint64_t layout_key) const;
  // Where the lookup of a layout key starts reading, which a pass that
  // finds many layouts asks for ahead.
  [[nodiscard]] const void* layout_slot(uint64_t layout_key) const {
    return layout_cache_.slot_of(layout_key);
  }
  std::optional<HeldPlainLayout> take_found_layout(const FoundPlainLayout& found);

  // The shaping entry points of measuring, the commit, paint and motion,
  // and the upkeep of the caches around frames.
  SharedShapedText shaped_text(std::string_view text, uint64_t text_hash, const TextStyle& style,
                               float scale);
  TextLayout shape_text_node(const TextDescription& node, float scale, uint32_t width_tag,
                             float width, uint8_t alignment);
  // `flags`: see `paint_shape_flags`.
  TextLayout shape_for_paint(std::string_view text, std::span<const TextSpan> spans,
                             const TextStyle& style, float scale, uint32_t width_tag, float width,
                             uint32_t flags);
  // Reuses a cached layout but leaves no new one behind.
  TextLayout shape_for_motion(std::string_view text, const TextStyle& style, float scale);
  // Once per applied frame: drops invalidated texts, trims every cache to
  // its budget (only what went unused in this and the previous generation
  // goes), empties the per-frame slots and ends the generation.
  void trim_caches();
  // For a window that is not drawn: every layout, shaped text and elision
  // the last two generations did not use goes, whatever the budget.
  void trim_idle_caches();
  // Bracket a frame step: evicts the layouts the step created that only
  // the cache holds, oldest mark first and largest first within a mark,
  // while their cost exceeds the budget. Returns how many it marked.
  std::unordered_set<uint64_t> layout_cache_keys() const;
  size_t evict_new_layouts(const std::unordered_set<uint64_t>& before, uint64_t budget);

  // Gives the mode that takes effect.
  TextRenderMode set_text_render_mode(TextRenderMode mode);
  // Once per painted frame: the atlas trim (`keep_pages` keeps every page
  // for the coming frame; paint passes false), the mask pump, the glyph
  // cache trim and the image budgets. Gives the delay after which text work
  // wants another frame, if any.
  std::optional<std::chrono::nanoseconds> frame_upkeep(bool keep_pages);
  // The same, keeping the atlas pages whose bits `protect` sets.
  std::optional<std::chrono::nanoseconds> frame_upkeep(uint32_t protect);

  std::optional<textlayout::ResolvedFont> query_font(const FontFamilySpec& spec, float weight,
                                                     bool italic);
  std::shared_ptr<const TrakCurve> font_tracking(const FontFamilySpec& spec, float weight,
                                                 bool italic);
  std::shared_ptr<const std::vector<VariationSetting>> variation_settings(
      const FontFamilySpec& spec, float weight, bool italic);
  // The primary font's ascent and descent per em; none when it cannot be
  // read.
  std::optional<std::pair<float, float>> primary_font_em_metrics(const FontFamilySpec& spec,
                                                                 float weight, bool italic);

  bool follow_font_config();
  bool set_families(std::string_view primary, std::string_view secondary);
  void ensure_locale_fallback();
  void clear_layout_caches();
  // Raised each time the layout caches are emptied (the fonts changed): a
  // layout kept from an earlier epoch may differ from one made now.
  uint64_t layout_epoch() const { return layout_epoch_; }
  void add_fallback_families(const FontFileList& found);

  // Loads fonts for what the text needs and no loaded font covers: script
  // rows, CJK in the paragraph locale, math, emoji, symbols, the rest.
  void run_font_fallback(std::string_view text, const std::optional<std::string>& locale);
  // The family stack of a style's family kind, and the monospace stack.
  textlayout::FamilyStack base_stack(const TextStyle& style);
  textlayout::FamilyStack monospace_stack();

  // Marks a text whose layouts the next trim drops (unless used in that
  // generation), with its paragraph lists.
  void invalidate_text(uint64_t text_key);

  // Elided texts under their truncation keys (`hash_truncation_key`). A
  // hit counts as a use in this generation; the caller never keeps the
  // elisions of secure texts.
  std::optional<TruncationEntry> find_truncation(uint64_t key);
  void keep_truncation(uint64_t key, TextLayout layout, uint64_t cut_start, uint64_t cut_end,
                       uint64_t layout_key);
  size_t truncation_count() const { return truncation_cache_.size(); }

  // What the caches hold and how often shaping ran.
  uint32_t shaped_count() const { return shaped_count_; }
  uint32_t rebreak_count() const { return rebreak_count_; }
  const std::unordered_map<uint64_t, LayoutCacheEntry>& cached_layouts() const {
    return layout_cache_.entries();
  }
  // The layout key each text was last shaped under.
  const std::unordered_map<uint64_t, uint64_t>& layout_keys_by_text() const { return text_keys_; }
  size_t shaped_text_count() const { return shaped_texts_.size(); }
  size_t invalidated_text_count() const { return invalidated_text_keys_.size(); }

  // The family lists the context was made with, and the monospace chain
  // once a style asked for it.
  const std::string& primary_family() const { return primary_family_; }
  const std::string& secondary_family() const { return secondary_family_; }
  bool monospace_wanted() const { return monospace_wanted_; }
  const std::optional<std::vector<std::string>>& monospace_chain() const {
    return monospace_chain_;
  }

  // What font fallback has loaded and handled so far.
  const FallbackState& fallback_state() const { return fallback_; }

  // Fonts.
  FontState fonts;

  // Paragraph lists and their caches.
  ParagraphState paragraphs;

  // Rendering: the render mode in effect (the requested one, or what stands
  // in for it here), and what it asks of the rasterisers.
  TextRenderMode effective_render_mode() const { return effective_render_mode_; }
  TextRenderMode requested_render_mode() const { return requested_render_mode_; }
  // The own rasteriser's switches: darkening in the effective modes
  // `Grey` and `OutlineHinted`.
  const GlyphRasterConfig& raster_config() const { return raster_config_; }
  // Whether the request was one of the automatic modes.
  bool automatic_request() const { return automatic_request_; }

  // Painting: the colour tables of the text being drawn, the offset a
  // painter sets around one glyph emission, the pictures that quads name
  // by number and the glyph atlas.
  PaintColorTables paint_colors;
  // Prepares the colour tables for one text, right before its glyphs are
  // emitted.
  void set_paint_colors(const SpanColor& default_color, std::span<const TextSpan> spans) {
    refill_paint_color_tables(paint_colors, default_color, spans);
  }
  float glyph_offset_x = 0, glyph_offset_y = 0;
  // Nodes whose text draws with settings of their own, by node id: the
  // render mode each asks for. While such a node draws (a text grid's
  // rows), the per-node draw flag is set, and the grid keys its rows on it.
  std::unordered_map<uint64_t, TextRenderMode> node_render_modes;
  bool node_draw = false;
  [[nodiscard]] bool id_map_lookup(uint64_t node_id) const {
    return node_render_modes.contains(node_id);
  }
  // Set by paint around one emission whose glyphs are drawn straight from
  // their outline records.
  bool outline_glyphs = false;
  std::vector<LiveImage> inline_images;
  GlyphAtlas atlas;

  // Glyph drawing: the view one emission takes of the context, the mask
  // cache it fetches from (none: glyphs draw nothing), and the quads of a
  // layout's lines in a band through the per-layout glyph cache.
  [[nodiscard]] GlyphDrawCx glyph_draw();
  MaskCache* mask_cache() { return masks_.get(); }
  void set_mask_cache(std::unique_ptr<MaskCache> masks) { masks_ = std::move(masks); }
  void prepare_layout_glyphs(const TextLayout& layout, float origin_x, float origin_y, float scale,
                             bool want_offsets, const GlyphBand& band,
                             std::vector<GlyphQuad>& quads);
  // Before a layout changes in place.
  void forget_layout_glyphs(const TextLayout& layout) { glyph_cache_.forget_layout(layout); }
  const GlyphCache& glyph_cache() const { return glyph_cache_; }
  // The colour glyphs drawn so far (their images are in `inline_images`)
  // and the prebuilt mask table the mask pump adopted.
  const ColorGlyphImages& color_glyphs() const { return glyph_caches_.color_glyphs; }
  const std::shared_ptr<const PrebuiltMaskTable>& prebuilt_masks() const {
    return glyph_caches_.prebuilt_masks;
  }

  // Icons: their kinds, atlas slots and tinted pictures, the atlas their
  // rasters go into (the glyph atlas) and the image library's SVG renderer
  // (without these, icons get no slots and no pictures).
  IconState icons;
  icon::IconAtlas* icon_atlas = nullptr;
  icon::SvgRenderer render_svg;
  // 0 a tintable mask, 1 an animated mask, 2 a picture in its own colours.
  uint8_t icon_kind(const icon::IconSource& icon);
  // The atlas quad of a tintable icon drawn at (x, y) with `size` pixels
  // for an exact size a little below it; none while it cannot be placed.
  std::optional<GlyphQuad> icon_slot(const icon::IconSource& icon, uint32_t size, float exact_size,
                                     float x, float y, bool mirror);

 private:
  class Shaper;
  class ListBuilder;

  TextContext() = default;
  std::vector<std::string> family_names_for(const FontFamilySpec& spec);
  std::vector<std::string> expand_family_list(std::string_view list);
  void ensure_monospace_chain();
  bool covered_by_primary_faces(char32_t c) const;
  bool covered_by_script_fallback(const ScriptFallbackRow& row, char32_t c) const;
  void publish_fallback_families();
  std::vector<std::string> configured_stack(std::string_view list);
  // What a font stack is made from: the style's families, the configured
  // ones, and how far fonts and fallbacks have loaded (they only grow).
  struct StackSource {
    FamilyKind kind = FamilyKind::Primary;
    std::string family;
    std::string primary;
    std::string secondary;
    size_t faces = 0;
    size_t math = 0;
    size_t rtl_mono = 0;
    bool chain = false;
    bool operator==(const StackSource&) const = default;
  };
  struct MadeStack {
    StackSource source;
    textlayout::FamilyStack stack;
  };
  [[nodiscard]] StackSource stack_source(FamilyKind kind, std::string_view family) const;
  textlayout::FamilyStack make_base_stack(const TextStyle& style);
  textlayout::FamilyStack make_monospace_stack();
  void settle_automatic_render_mode();
  TextLayout rebreak(uint64_t cached_key, uint64_t text_key, uint64_t layout_key,
                     const ShapeRequest& request, const BreakParameters& breaking);
  void drop_invalidated_texts();
  void drop_unmapped_text_keys();
  // The two ways of dropping the keys whose layouts went, by the noted
  // layouts' texts or by a walk over every key; whether any went.
  bool drop_keys_of_erased_owners(const ErasedKeys& erased);
  bool drop_keys_mapped_to_erased();
  // Whether the layout a text is mapped to went; a layout of another text
  // there marks `foreign_mappings_`.
  bool lost_layout(uint64_t text_key, uint64_t layout_key);
  // A hit on `hit` for the text: the text is mapped to it unless mapped
  // already.
  void map_text_of_hit(LayoutCacheEntry& hit, uint64_t text_key, uint64_t layout_key);
  // The entry the cache holds at `layout_key`, taken as a hit for the text
  // at `text_key`, or its layout; null when it holds none.
  LayoutCacheEntry* cached_entry(uint64_t text_key, uint64_t layout_key);
  // A hit on `entry`, found at `layout_key`, taken for the text.
  void take_hit(LayoutCacheEntry& entry, uint64_t text_key, uint64_t layout_key);
  const TextLayout* cached_layout(uint64_t text_key, uint64_t layout_key);
  // The layout at `layout_key` stays cached beside the one re-broken from
  // it, which the text is mapped to instead.
  void note_layout_beside(uint64_t text_key, uint64_t layout_key);
  // Drops the layout unless used in this generation; whether the key no
  // longer holds a layout of the text.
  bool drop_text_layout(uint64_t text_key, uint64_t layout_key);
  void drop_layouts_of(uint64_t text_key);
  void drop_truncations_of(uint64_t text_key);
  void settle_text_tables();

  textlayout::LayoutContext layout_context_;
  std::vector<textlayout::FontDataRef> primary_faces_;
  std::vector<uint64_t> fallback_candidate_ids_;
  std::string primary_family_;
  std::string secondary_family_;
  bool monospace_wanted_ = false;
  std::optional<std::vector<std::string>> monospace_chain_;
  uint64_t followed_config_generation_ = 0;
  FallbackState fallback_;
  // Every text shaped asks for its stacks: the last ones made are kept
  // while what they were made from holds.
  std::optional<MadeStack> base_stack_;
  std::optional<MadeStack> monospace_stack_;
  TrakCache trak_cache_;
  std::map<FontStyleKey, std::shared_ptr<const TrakCurve>> tracking_by_style_;
  std::map<FontStyleKey, std::shared_ptr<const std::vector<VariationSetting>>> variations_by_style_;
  FontAttributeCache font_attributes_;

  GenerationalCache<LayoutCacheEntry> layout_cache_;
  std::unordered_map<uint64_t, uint64_t> text_keys_;
  // How many times keys left `text_keys_`.
  uint64_t text_key_drops_ = 0;
  // Whether a key may map to a layout another text owns.
  bool foreign_mappings_ = false;
  RecentLayouts recent_layouts_;
  uint32_t generation_ = 1;
  uint64_t layout_epoch_ = 0;
  uint32_t shaped_count_ = 0;
  uint32_t rebreak_count_ = 0;
  GenerationalCache<ShapedTextEntry> shaped_texts_;
  std::unordered_set<uint64_t> invalidated_text_keys_;  // their layouts must go
  // What a trim needs to find an edited text's entries without a walk
  // over the caches: each cached layout of a text is the one `text_keys_`
  // maps it to or listed here beside it, as a layout re-broken from
  // another leaves that one cached (a key listed may since have gone). The
  // texts with elisions are listed beside.
  std::unordered_map<uint64_t, std::vector<uint64_t>> layouts_beside_;
  size_t layouts_listed_beside_ = 0;
  std::unordered_set<uint64_t> truncated_texts_;
  GenerationalCache<TruncationEntry> truncation_cache_;

  TextRenderMode requested_render_mode_ = TextRenderMode::Outline;
  TextRenderMode effective_render_mode_ = TextRenderMode::Outline;
  GlyphRasterConfig raster_config_;
  DirectWriteSlot direct_write_ = DirectWriteSlot::NotTried;
  bool per_channel_in_effect_ = false;
  bool automatic_request_ = false;

  std::unique_ptr<MaskCache> masks_;
  GlyphCache glyph_cache_;
  GlyphCaches glyph_caches_;
};

// A context built from the thread's configured family lists when set, else
// from the defaults, with the configuration generation it follows.
std::pair<std::unique_ptr<TextContext>, uint64_t> make_text_context(
    const std::pair<std::string, std::string>& defaults,
    std::span<const std::span<const uint8_t>> font_files);

// The built-in faces: Inter Regular, Medium and SemiBold.
std::span<const std::span<const uint8_t>> embedded_fonts();

}  // namespace tarn
