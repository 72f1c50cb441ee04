// Shaping a text: its keys, the two cache levels (the same layout, or the
// same text at another width to break again), and a fresh build in up to
// four passes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>

#include "base/ascii.h"
#include "base/fx_hash.h"
#include "platform/textlayout/line_break.h"
#include "tarn-core/trace.h"
#include "tarn-text/context.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/fonts/language.h"
#include "tarn-text/layout/inline_items.h"
#include "tarn-text/layout/span_builder.h"
#include "tarn-text/layout/span_filters.h"
#include "tarn-text/layout/tab_stops.h"
#include "tarn-text/text_caches.h"
#include "tarn-text/thread_slot.h"

namespace tarn {

namespace {

using textlayout::FontFeature;

constexpr uint32_t kTrak =
    (uint32_t{'t'} << 24) | (uint32_t{'r'} << 16) | (uint32_t{'a'} << 8) | uint32_t{'k'};

std::optional<std::span<const BlockStyle>> key_blocks(std::span<const BlockStyle> blocks) {
  bool plain = std::all_of(blocks.begin(), blocks.end(),
                           [](BlockStyle b) { return b.kind == BlockKind::PlainBlock; });
  if (plain) return std::nullopt;
  return blocks;
}

FontFamilySpec spec_of(const TextStyle& style) {
  switch (style.family_kind) {
    case FamilyKind::Primary:
      return {FontFamilySpecTag::Primary, {}};
    case FamilyKind::Secondary:
      return {FontFamilySpecTag::Second, {}};
    case FamilyKind::Named:
      return {FontFamilySpecTag::Named, style.family};
    case FamilyKind::Monospace:
      return {FontFamilySpecTag::Monospace, {}};
  }
  return {};
}

struct Tabs {
  std::string text;  // tabs replaced by spaces
  std::vector<AdjustRange<float>> extra;
};

// The keys of one shaping call: the text's (its content, spans, style and
// direction) and the layout's (the text's at a width and alignment).
struct ShapeKeys {
  uint64_t text = 0;
  uint64_t layout = 0;
  bool pretty = false;
};

// The caller's key when it brings one, which spares hashing the whole text
// on every measure of a text already shaped.
uint64_t text_key_of(const ShapeRequest& r) {
  if (r.text_key) return *r.text_key;
  const uint64_t salt = r.direction == TextDirection::LeftToRight   ? kLeftToRightSalt
                        : r.direction == TextDirection::RightToLeft ? kRightToLeftSalt
                                                                    : 0;
  return hash_text_layout_key(r.text, r.spans, r.style, r.scale, r.no_wrap, r.inline_items) ^ salt;
}

ShapeKeys shape_keys(const ShapeRequest& r) {
  const BreakKeyParts parts{r.style.family_kind, r.max_width, r.blocks,
                            r.line_limit,        r.alignment, r.allow_pretty};
  const uint64_t text = text_key_of(r);
  return {text, shaped_layout_key(text, parts), balances_lines(parts)};
}

}  // namespace

uint64_t shaped_layout_key(uint64_t text_key, const BreakKeyParts& parts) {
  uint64_t key =
      hash_layout_key(text_key, parts.max_width, parts.alignment, key_blocks(parts.blocks)) ^
      (balances_lines(parts) ? kPrettySalt : 0);
  if (parts.line_limit != 0) key = base::fx_hash(key, uint64_t{parts.line_limit});
  return key;
}

namespace {

// A line limit keeps the first lines of the broken text; the clusters and
// glyphs stay, so the same text broken again without the limit has them all.
void keep_first_lines(textlayout::Layout& layout, uint32_t limit) {
  if (limit == 0 || layout.lines.size() <= limit) return;
  layout.lines.resize(limit);
  textlayout::update_layout_size(layout);
}

// Block passes break a text with block styles and one whose inline items
// are bracketed by boxes.
BreakParameters break_parameters(const ShapeRequest& r, bool pretty, bool boxed) {
  return {r.blocks,
          boxed || key_blocks(r.blocks).has_value(),
          r.style.font_size,
          r.scale,
          r.max_width.has_value(),
          r.max_width.value_or(0),
          pretty};
}

// The font size, weight and slant a tab stop's text is set in.
std::tuple<float, float, bool> font_at(const ShapeRequest& r, uint64_t offset) {
  float size = r.style.font_size, weight = r.style.weight;
  bool italic = r.style.italic;
  for (const TextSpan& span : r.spans) {
    if (!(span.start <= offset && offset < span.end)) continue;
    if (span.font_size) size = *span.font_size;
    if (span.weight) weight = *span.weight;
    italic = italic || span.italic;
  }
  return {size, weight, italic};
}

// "trak" is a pseudo-feature that switches tracking: it leaves the list,
// and the last one given decides. Returns whether tracking is on.
bool set_features(SpanLayoutRequest& request, const TextStyle& style) {
  std::vector<FontFeature> features = textlayout::parse_feature_settings(style.feature_settings);
  auto last_trak = std::find_if(features.rbegin(), features.rend(),
                                [](const FontFeature& f) { return f.tag == kTrak; });
  bool tracking_on = last_trak == features.rend() || last_trak->value != 0;
  size_t before = features.size();
  std::erase_if(features, [](const FontFeature& f) { return f.tag == kTrak; });
  request.features_changed = features.size() != before;
  request.features = features;
  request.ligatures_off = {{textlayout::make_tag("liga"), 0},
                           {textlayout::make_tag("clig"), 0},
                           {textlayout::make_tag("calt"), 0},
                           {textlayout::make_tag("dlig"), 0}};
  request.ligatures_off.insert(request.ligatures_off.end(), features.begin(), features.end());
  return tracking_on;
}

// The size tracking is measured against: the optical size when the style
// asks for it, else the font size.
float tracking_reference(const TextStyle& style) {
  if (style.optical_size_mode == OpticalSizeMode::Fixed && std::isfinite(style.optical_size) &&
      style.optical_size > 0 && style.font_size > 0) {
    return style.optical_size;
  }
  return style.font_size;
}

bool any_monospace_span(std::span<const TextSpan> spans) {
  return std::any_of(spans.begin(), spans.end(), [](const TextSpan& s) { return s.monospace; });
}

bool any_heavy_weight(const TextStyle& style, std::span<const TextSpan> spans) {
  return style.weight >= 600 || std::any_of(spans.begin(), spans.end(), [](const TextSpan& s) {
           return s.weight && *s.weight >= 600;
         });
}

// Whether a line limit leaves every line of the layout.
bool within_line_limit(const textlayout::Layout& layout, uint32_t limit) {
  return limit == 0 || layout.lines.size() <= limit;
}

// Block passes place lines by more than where breaking ends them, and
// lines set from their end or centred move with the width.
std::optional<float> alike_from(const textlayout::Layout& layout, const BreakParameters& breaking) {
  using textlayout::Alignment;
  const bool from_start =
      layout.alignment == Alignment::Left || (layout.alignment == Alignment::Start && !layout.rtl);
  if (breaking.use_blocks || !from_start) return std::nullopt;
  return textlayout::lines_stand_from(layout);
}

}  // namespace

TextLayout TextContext::rebreak(uint64_t cached_key, uint64_t text_key, uint64_t layout_key,
                                const ShapeRequest& r, const BreakParameters& breaking) {
  ++rebreak_count_;
  const LayoutCacheEntry& cached = layout_cache_.find(cached_key)->second;
  TextLayout layout = cached.layout;
  std::optional<float> laid_alike_from = cached.alike_from;
  const auto alignment = static_cast<textlayout::Alignment>(r.alignment);
  const bool in_place = layout.strong_count() == 2 && cached.generation != generation_;
  // A width the lines already stand at, which a first commit's second
  // measure of most texts asks, takes the record as it is rather than a
  // copy broken again.
  const bool stands = !in_place && within_line_limit(*layout, r.line_limit) &&
                      lines_unchanged_by(*layout, r.text, breaking, alignment);
  if (in_place) {
    // Once the entry is gone this call holds the only reference: re-break
    // the record in place, after the glyph cache let go of its lines.
    layout_cache_.erase(cached_key);
    forget_layout_glyphs(layout);
  } else if (!stands) {
    layout = clone_text_layout(layout);
  }
  if (!stands) {
    textlayout::Layout& record = layout.make_mut();
    break_paragraph_lines(record, r.text, breaking, alignment);
    keep_first_lines(record, r.line_limit);
    laid_alike_from = alike_from(record, breaking);
  }
  if (cached_key != layout_key && layout_cache_.contains(cached_key))
    note_layout_beside(text_key, cached_key);
  layout_cache_.insert_or_assign(
      layout_key, LayoutCacheEntry{layout, text_key, generation_, text_cache_cost(r.text), 0,
                                   text_key_drops_, laid_alike_from});
  text_keys_[text_key] = layout_key;
  return layout;
}

// The steps of one shaping call that misses the caches; each pass of the
// build lays out the whole paragraph again with the adjustments found so far.
class TextContext::Shaper {
 public:
  Shaper(TextContext& cx, const ShapeRequest& r, std::span<const BoxedRange> boxed)
      : cx_(cx), r_(r), boxed_(boxed) {}

  textlayout::Layout build(const BreakParameters& breaking) {
    Tabs tabs = expand_tabs();
    SpanLayoutRequest request = span_request(tabs.text, breaking);
    const bool tracking_on = set_features(request, r_.style);
    set_spacing_and_axes(request, tracking_on);
    SpanAdjustments adjust;
    adjust.extra_advance = tabs.extra;
    textlayout::Layout layout = pass(request, adjust);
    if (!base::is_ascii(tabs.text)) layout = synthesise_weights(request, adjust, std::move(layout));
    layout = adjust_heights_and_bold(request, adjust, std::move(layout), tabs.text);
    layout = retrack(request, adjust, std::move(layout), tracking_on);
    std::fill(tabs.text.begin(), tabs.text.end(), '\0');
    return layout;
  }

  // The layout this text was edited from, which it was shaped from.
  [[nodiscard]] const std::optional<TextLayout>& source() const { return source_; }

 private:
  // A tab shapes as one space, widened in monospace text by the space's
  // advance in the tab's font.
  Tabs expand_tabs() {
    Tabs tabs{std::string(r_.text), {}};
    if (r_.text.find('\t') == std::string_view::npos) return tabs;
    const TextStyle& style = r_.style;
    bool whole =
        style.family_kind == FamilyKind::Secondary || style.family_kind == FamilyKind::Monospace;
    std::optional<std::tuple<float, float, bool>> last_font;
    float space = 0;
    for (const TabStop& stop : tab_stops(r_.text, r_.spans, whole)) {
      if (stop.width < 2) continue;
      const std::tuple<float, float, bool> font = font_at(r_, stop.offset);
      if (!last_font || *last_font != font) {
        last_font = font;
        space = space_advance(font, whole);
      }
      if (!(space > 0)) continue;
      float extra = static_cast<float>(stop.width - 1) * space;
      if (!tabs.extra.empty() && tabs.extra.back().end == stop.offset &&
          std::fabs(tabs.extra.back().value - extra) < 0.0001f) {
        tabs.extra.back().end += 1;
      } else {
        tabs.extra.push_back({stop.offset, stop.offset + 1, extra});
      }
    }
    std::replace(tabs.text.begin(), tabs.text.end(), '\t', ' ');
    return tabs;
  }

  // The advance of one space in a font, in layout units; shaping it does
  // not count as a shaped text.
  float space_advance(const std::tuple<float, float, bool>& font, bool whole) {
    ShapeRequest space_request;
    space_request.text = " ";
    space_request.style = r_.style;
    std::tie(space_request.style.font_size, space_request.style.weight,
             space_request.style.italic) = font;
    if (!whole) space_request.style.family_kind = FamilyKind::Secondary;
    space_request.scale = r_.scale;
    uint32_t shaped_before = cx_.shaped_count_;
    TextLayout space_layout = cx_.shape(space_request);
    cx_.shaped_count_ = shaped_before;
    return space_layout->lines.empty() ? 0 : space_layout->lines[0].advance / r_.scale;
  }

  // The paragraph's locale, the fonts fallback loads for it, and the font
  // stacks of its runs.
  SpanLayoutRequest span_request(std::string_view text, const BreakParameters& breaking) {
    const TextStyle& style = r_.style;
    std::optional<std::string> locale = infer_cjk_language(text, std::nullopt);
    bool ascii = base::is_ascii(text);
    if (!ascii) cx_.run_font_fallback(text, locale);
    SpanLayoutRequest request;
    request.text = text;
    request.scale = r_.scale;
    request.direction = r_.direction;
    request.base_stack = cx_.base_stack(style);
    request.locale = locale.value_or("");
    request.style = &style;
    request.monospace_stack = cx_.monospace_stack();
    request.spans = r_.spans;
    request.no_wrap = r_.no_wrap;
    request.whole_monospace = (static_cast<uint8_t>(style.family_kind) & 1) != 0;
    request.breaking = breaking;
    request.boxed = boxed_;
    if (!ascii) set_fallback_stacks(request);
    return request;
  }

  // Emoji and math runs get their fallback families in front of the stack
  // they would otherwise use; runs without such families keep that stack.
  void set_fallback_stacks(SpanLayoutRequest& request) {
    const FallbackState& fallback = cx_.fallback_;
    request.fallback_ranges =
        run_stack_ranges(request.text, flagged_span_ranges(r_.spans, request.text.size()));
    for (const RunStackRange& run : request.fallback_ranges) {
      textlayout::FamilyStack& slot = request.fallback_stacks[run.slot];
      if (slot) continue;
      std::vector<std::string> lead;
      if (run.slot & 1) {
        if (!fallback.emoji_family) continue;
        lead.emplace_back(*fallback.emoji_family);
      } else {
        if (!fallback.math_families || fallback.math_families->empty()) continue;
        lead = *fallback.math_families;
      }
      textlayout::FamilyStack behind =
          (run.slot & 2) ? request.monospace_stack : request.base_stack;
      lead.insert(lead.end(), behind->begin(), behind->end());
      slot = std::make_shared<const std::vector<std::string>>(std::move(lead));
    }
    std::erase_if(request.fallback_ranges,
                  [&](const RunStackRange& run) { return !request.fallback_stacks[run.slot]; });
  }

  // The style's letter spacing plus the primary font's tracking, for the
  // text and each span, and the variation settings the weights imply.
  void set_spacing_and_axes(SpanLayoutRequest& request, bool tracking_on) {
    const TextStyle& style = r_.style;
    const FontFamilySpec spec = spec_of(style);
    const float reference = tracking_reference(style);
    auto tracking_at = [&](const TrakCurve* curve, float size) {
      return curve ? curve->adjustment(size * r_.scale, reference, tracking_on) / r_.scale : 0.0f;
    };
    std::shared_ptr<const TrakCurve> primary_curve =
        cx_.font_tracking(spec, style.weight, style.italic);
    request.letter_spacing =
        style.letter_spacing + tracking_at(primary_curve.get(), style.font_size);
    for (const TextSpan& span : r_.spans) {
      if (!span.font_size && !span.weight) {
        request.span_letter_spacing.emplace_back();
        continue;
      }
      auto curve =
          cx_.font_tracking(spec, span.weight.value_or(style.weight), style.italic || span.italic);
      request.span_letter_spacing.emplace_back(
          style.letter_spacing +
          tracking_at(curve.get(), span.font_size.value_or(style.font_size)));
    }
    request.implied_axes = *cx_.variation_settings(spec, style.weight, style.italic);
    for (const TextSpan& span : r_.spans) {
      request.span_axes.push_back(*cx_.variation_settings(spec, span.weight.value_or(style.weight),
                                                          style.italic || span.italic));
    }
  }

  textlayout::Layout pass(const SpanLayoutRequest& request, const SpanAdjustments& adjust) {
    return build_span_layout(request, cx_.layout_context_, cx_.fonts.collection, adjust,
                             source_ ? &**source_ : nullptr);
  }

  // Weights the chosen faces lack are synthesised; a pass with them.
  textlayout::Layout synthesise_weights(const SpanLayoutRequest& request, SpanAdjustments& adjust,
                                        textlayout::Layout layout) {
    std::vector<WeightRange> weights = synthetic_weight_ranges(
        cx_.font_attributes_, cx_.fonts.collection, layout, r_.spans, r_.style.weight);
    if (weights.empty()) return layout;
    for (const WeightRange& w : weights)
      adjust.synthetic_weight.push_back({w.start, w.end, w.weight});
    return pass(request, adjust);
  }

  // Spaces in monospace spans keep the primary font's line height, and
  // heavy weights the faces cannot give are drawn with a bolder brush; a
  // pass when either applies.
  textlayout::Layout adjust_heights_and_bold(const SpanLayoutRequest& request,
                                             SpanAdjustments& adjust, textlayout::Layout layout,
                                             std::string_view text) {
    const TextStyle& style = r_.style;
    if (!request.whole_monospace && any_monospace_span(r_.spans)) {
      if (auto em = cx_.primary_font_em_metrics(spec_of(style), style.weight, style.italic)) {
        for (const LineHeightRange& h : space_span_line_heights(layout, text, r_.spans, style,
                                                                r_.scale, em->first, em->second))
          adjust.line_height.push_back({h.start, h.end, h.line_height});
      }
    }
    if (any_heavy_weight(style, r_.spans)) {
      std::vector<BoldRange> bold = synthetic_bold_ranges(
          cx_.font_attributes_, cx_.fonts.collection, layout, r_.spans, style.weight);
      for (const BrushRange& b : bold_brush_ranges(bold, r_.spans))
        adjust.bold_brush.push_back({b.start, b.end, b.brush});
    }
    if (adjust.line_height.empty() && adjust.bold_brush.empty()) return layout;
    return pass(request, adjust);
  }

  // Each run's own font may track differently from the primary font the
  // request was spaced with; a last pass when any run differs.
  textlayout::Layout retrack(const SpanLayoutRequest& request, SpanAdjustments& adjust,
                             textlayout::Layout layout, bool tracking_on) {
    const float reference = tracking_reference(r_.style);
    bool differs = false;
    std::vector<AdjustRange<float>> tracking;
    for (const textlayout::Line& line : layout.lines) {
      for (uint32_t i = line.items.start; i < line.items.end; ++i) {
        const textlayout::LineItem& item = layout.line_items[i];
        if (item.kind != textlayout::LineItem::Kind::Run) continue;
        const textlayout::Run& run = layout.runs[item.index];
        if (run.font == textlayout::kNoFont) continue;
        const textlayout::FontRecord& font = layout.fonts[run.font];
        std::shared_ptr<const TrakCurve> curve =
            cx_.trak_cache_.trak_curve(*font.data, font.face_index);
        float spacing =
            r_.style.letter_spacing +
            (curve ? curve->adjustment(run.font_size, reference, tracking_on) / r_.scale : 0);
        uint64_t s = layout.clusters[item.clusters.start].text.start,
                 e = layout.clusters[item.clusters.end - 1].text.end;
        float shaped_with = layout.styles[run.style].letter_spacing / r_.scale;
        differs = differs || std::fabs(spacing - shaped_with) > 0.0001f;
        if (!tracking.empty() && tracking.back().end == s && tracking.back().value == spacing) {
          tracking.back().end = e;
        } else {
          tracking.push_back({s, e, spacing});
        }
      }
    }
    if (!differs) return layout;
    adjust.tracking = std::move(tracking);
    return pass(request, adjust);
  }

  TextContext& cx_;
  const ShapeRequest& r_;
  std::span<const BoxedRange> boxed_;
  // The layout this text was edited from, if one was shaped lately; a
  // text kept out of the caches builds from nothing.
  const std::optional<TextLayout> source_ = r_.cache_mode == CacheMode::UseCaches
                                                ? cx_.recent_layouts_.source_for(r_.text)
                                                : std::nullopt;
};

LayoutCacheEntry* TextContext::cached_entry(uint64_t text_key, uint64_t layout_key) {
  LayoutCacheEntry* hit = layout_cache_.peek(layout_key);
  if (hit != nullptr) take_hit(*hit, text_key, layout_key);
  return hit;
}

void TextContext::take_hit(LayoutCacheEntry& entry, uint64_t text_key, uint64_t layout_key) {
  layout_cache_.use_entry(entry, generation_);
  map_text_of_hit(entry, text_key, layout_key);
}

const TextLayout* TextContext::cached_layout(uint64_t text_key, uint64_t layout_key) {
  const LayoutCacheEntry* hit = cached_entry(text_key, layout_key);
  return hit != nullptr ? &hit->layout : nullptr;
}

TextLayout TextContext::shape(const ShapeRequest& r) {
  const ShapeKeys keys = shape_keys(r);
  const bool caching = r.cache_mode == CacheMode::UseCaches;
  if (caching) {
    if (const TextLayout* held = cached_layout(keys.text, keys.layout)) return *held;
  }
  const std::vector<BoxedRange> boxed =
      map_inline_items(r.inline_items, r.text, inline_item_metrics(r.style.font_size), r.scale);
  const BreakParameters breaking = break_parameters(r, keys.pretty, !boxed.empty());
  if (caching) {
    if (auto mapped = text_keys_.find(keys.text); mapped != text_keys_.end()) {
      if (layout_cache_.contains(mapped->second))
        return rebreak(mapped->second, keys.text, keys.layout, r, breaking);
    }
  }
  ++shaped_count_;
  text_timing_event("text.shaped", 1);
  const TextTimer timer = text_timer_start("text.shape_ns");
  Shaper shaper(*this, r, boxed);
  textlayout::Layout layout = shaper.build(breaking);
  textlayout::align(layout, static_cast<textlayout::Alignment>(r.alignment));
  keep_first_lines(layout, r.line_limit);
  TextLayout shared = TextLayout::make(std::move(layout));
  if (caching) {
    layout_cache_.insert_or_assign(
        keys.layout, LayoutCacheEntry{shared, keys.text, generation_, text_cache_cost(r.text), 0,
                                      text_key_drops_, alike_from(*shared, breaking)});
    text_keys_[keys.text] = keys.layout;
    recent_layouts_.remember(shared);
  }
  if (shaper.source()) glyph_cache_.note_edited(shared, *shaper.source());
  text_timing_mark(timer);
  return shared;
}

}  // namespace tarn
