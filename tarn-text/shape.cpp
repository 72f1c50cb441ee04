// TextContext::shape: keys, the two cache levels, and a fresh build in up
// to four passes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <tuple>

#include "tarn-text/context.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/fonts/language.h"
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

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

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

}  // namespace

TextLayout TextContext::rebreak(uint64_t cached_key, uint64_t text_key, uint64_t layout_key,
                                const ShapeRequest& r, const BreakParameters& breaking) {
  ++rebreak_count;
  LayoutCacheEntry& cached = layout_cache.at(cached_key);
  TextLayout layout = cached.layout;
  if (layout.strong_count() == 2 && cached.generation != generation) {
    // Once the entry is gone this call holds the only reference: re-break
    // the record in place.
    layout_cache.erase(cached_key);
  } else {
    layout = clone_text_layout(layout);
  }
  textlayout::Layout& record = layout.make_mut();
  break_lines_for_layout(record, r.text, breaking);
  textlayout::align(record, static_cast<textlayout::Alignment>(r.alignment));
  layout_ids.register_layout_id(reinterpret_cast<uint64_t>(layout.get()));
  layout_cache.insert_or_assign(
      layout_key, LayoutCacheEntry{layout, text_key, generation, text_cache_cost(r.text), 0});
  text_keys[text_key] = layout_key;
  return layout;
}

TextLayout TextContext::shape(const ShapeRequest& r) {
  const TextStyle& style = r.style;
  // 1. Keys.
  uint64_t text_key = r.text_key.value_or(
      hash_text_layout_key(r.text, r.spans, style, r.scale, r.no_wrap, r.inline_items) ^
      (r.direction == 1   ? kLeftToRightSalt
       : r.direction == 2 ? kRightToLeftSalt
                          : 0));
  bool pretty = (static_cast<uint8_t>(style.family_kind) & 1) == 0 && r.max_width && r.allow_pretty;
  uint64_t layout_key = hash_layout_key(text_key, r.max_width, r.alignment, key_blocks(r.blocks)) ^
                        (pretty ? kPrettySalt : 0);
  bool caching = r.cache_mode == 0;

  // 3. Full hit.
  if (caching) {
    if (auto it = layout_cache.find(layout_key); it != layout_cache.end()) {
      it->second.generation = generation;
      text_keys.try_emplace(text_key, layout_key);
      return it->second.layout;
    }
  }
  // 4. Inline boxes: inline items are not mapped to boxed ranges yet.
  std::vector<BoxedRange> boxed;
  BreakParameters breaking{r.blocks,
                           key_blocks(r.blocks).has_value() || !boxed.empty(),
                           style.font_size,
                           r.scale,
                           r.max_width.has_value(),
                           r.max_width.value_or(0),
                           pretty};
  // 5. Re-break hit: the same text at another width.
  if (caching) {
    if (auto mapped = text_keys.find(text_key); mapped != text_keys.end()) {
      if (layout_cache.contains(mapped->second))
        return rebreak(mapped->second, text_key, layout_key, r, breaking);
    }
  }
  // 6. Miss.
  ++shaped_count;

  // 7. Tabs: a tab shapes as one space, widened in monospace text.
  Tabs tabs{std::string(r.text), {}};
  if (r.text.find('\t') != std::string_view::npos) {
    bool whole =
        style.family_kind == FamilyKind::Secondary || style.family_kind == FamilyKind::Monospace;
    std::optional<std::tuple<float, float, bool>> last_font;
    float space = 0;
    for (const TabStop& stop : tab_stops(r.text, r.spans, whole)) {
      if (stop.width < 2) continue;
      float size = style.font_size, weight = style.weight;
      bool italic = style.italic;
      for (const TextSpan& span : r.spans) {
        if (!(span.start <= stop.offset && stop.offset < span.end)) continue;
        if (span.font_size) size = *span.font_size;
        if (span.weight) weight = *span.weight;
        italic = italic || span.italic;
      }
      if (!last_font || *last_font != std::make_tuple(size, weight, italic)) {
        last_font = std::make_tuple(size, weight, italic);
        ShapeRequest space_request;
        space_request.text = " ";
        space_request.style = style;
        space_request.style.font_size = size;
        space_request.style.weight = weight;
        space_request.style.italic = italic;
        if (!whole) space_request.style.family_kind = FamilyKind::Secondary;
        space_request.scale = r.scale;
        uint32_t shaped_before = shaped_count;
        TextLayout space_layout = shape(space_request);
        shaped_count = shaped_before;
        space = space_layout->lines.empty() ? 0 : space_layout->lines[0].advance / r.scale;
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
  }
  std::string_view text = tabs.text;

  // 8. Paragraph locale, fallback and the font stacks.
  std::optional<std::string> locale = infer_cjk_language(text, std::nullopt);
  bool ascii = is_ascii(text);
  if (!ascii) run_font_fallback(text, locale);
  SpanLayoutRequest request;
  request.text = text;
  request.scale = r.scale;
  request.direction = r.direction;
  request.base_stack = base_stack(style);
  request.locale = locale.value_or("");
  request.style = &style;
  request.monospace_stack = monospace_stack();
  request.spans = r.spans;
  request.boxed = boxed;
  request.no_wrap = r.no_wrap;
  request.whole_monospace = (static_cast<uint8_t>(style.family_kind) & 1) != 0;
  request.breaking = breaking;
  if (!ascii) {
    request.fallback_ranges = run_stack_ranges(text, flagged_span_ranges(r.spans, text.size()));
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

  // 9. Features: "trak" is a pseudo-feature that switches tracking.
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

  // 10. Spacing: the style's letter spacing plus the primary font's tracking.
  FontFamilySpec spec = spec_of(style);
  float reference = style.font_size;
  if (style.optical_size_mode == 2 && std::isfinite(style.optical_size) && style.optical_size > 0 &&
      style.font_size > 0) {
    reference = style.optical_size;
  }
  auto tracking_at = [&](const TrakCurve* curve, float size) {
    return curve ? curve->adjustment(size * r.scale, reference, tracking_on) / r.scale : 0.0f;
  };
  std::shared_ptr<const TrakCurve> primary_curve = font_tracking(spec, style.weight, style.italic);
  request.letter_spacing = style.letter_spacing + tracking_at(primary_curve.get(), style.font_size);
  for (const TextSpan& span : r.spans) {
    if (!span.font_size && !span.weight) {
      request.span_letter_spacing.emplace_back();
      continue;
    }
    auto curve =
        font_tracking(spec, span.weight.value_or(style.weight), style.italic || span.italic);
    request.span_letter_spacing.emplace_back(
        style.letter_spacing + tracking_at(curve.get(), span.font_size.value_or(style.font_size)));
  }
  request.implied_axes = *variation_settings(spec, style.weight, style.italic);
  for (const TextSpan& span : r.spans) {
    request.span_axes.push_back(
        *variation_settings(spec, span.weight.value_or(style.weight), style.italic || span.italic));
  }

  // 11. Passes; each builds the whole paragraph again.
  SpanAdjustments adjust;
  adjust.extra_advance = tabs.extra;
  textlayout::Layout layout = build_span_layout(request, layout_context, fonts.collection, adjust);
  if (!ascii) {
    std::vector<WeightRange> weights =
        synthetic_weight_ranges(font_attributes, fonts.collection, layout, r.spans, style.weight);
    if (!weights.empty()) {
      for (const WeightRange& w : weights)
        adjust.synthetic_weight.push_back({w.start, w.end, w.weight});
      layout = build_span_layout(request, layout_context, fonts.collection, adjust);
    }
  }
  bool any_monospace =
      std::any_of(r.spans.begin(), r.spans.end(), [](const TextSpan& s) { return s.monospace; });
  if (!request.whole_monospace && any_monospace) {
    if (auto em = primary_font_em_metrics(spec, style.weight, style.italic)) {
      for (const LineHeightRange& h :
           space_span_line_heights(layout, text, r.spans, style, r.scale, em->first, em->second))
        adjust.line_height.push_back({h.start, h.end, h.line_height});
    }
  }
  bool heavy = style.weight >= 600 ||
               std::any_of(r.spans.begin(), r.spans.end(),
                           [](const TextSpan& s) { return s.weight && *s.weight >= 600; });
  if (heavy) {
    std::vector<BoldRange> bold =
        synthetic_bold_ranges(font_attributes, fonts.collection, layout, r.spans, style.weight);
    for (const BrushRange& b : bold_brush_ranges(bold, r.spans))
      adjust.bold_brush.push_back({b.start, b.end, b.brush});
  }
  if (!adjust.line_height.empty() || !adjust.bold_brush.empty())
    layout = build_span_layout(request, layout_context, fonts.collection, adjust);
  bool retrack = false;
  std::vector<AdjustRange<float>> tracking;
  for (const textlayout::Line& line : layout.lines) {
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const textlayout::LineItem& item = layout.line_items[i];
      if (item.kind != textlayout::LineItem::Kind::Run) continue;
      const textlayout::Run& run = layout.runs[item.index];
      if (run.font == textlayout::kNoFont) continue;
      const textlayout::FontRecord& font = layout.fonts[run.font];
      std::shared_ptr<const TrakCurve> curve = trak_cache.trak_curve(*font.data, font.face_index);
      float spacing =
          style.letter_spacing +
          (curve ? curve->adjustment(run.font_size, reference, tracking_on) / r.scale : 0);
      uint64_t s = layout.clusters[item.clusters.start].text.start,
               e = layout.clusters[item.clusters.end - 1].text.end;
      float shaped_with = layout.styles[run.style].letter_spacing / r.scale;
      retrack = retrack || std::fabs(spacing - shaped_with) > 0.0001f;
      if (!tracking.empty() && tracking.back().end == s && tracking.back().value == spacing) {
        tracking.back().end = e;
      } else {
        tracking.push_back({s, e, spacing});
      }
    }
  }
  if (retrack) {
    adjust.tracking = std::move(tracking);
    layout = build_span_layout(request, layout_context, fonts.collection, adjust);
  }

  // 12. Finish.
  textlayout::align(layout, static_cast<textlayout::Alignment>(r.alignment));
  TextLayout shared = TextLayout::make(std::move(layout));
  layout_ids.register_layout_id(reinterpret_cast<uint64_t>(shared.get()));
  if (caching) {
    layout_cache.insert_or_assign(
        layout_key, LayoutCacheEntry{shared, text_key, generation, text_cache_cost(r.text), 0});
    text_keys[text_key] = layout_key;
  }
  std::fill(tabs.text.begin(), tabs.text.end(), '\0');
  return shared;
}

}  // namespace tarn
