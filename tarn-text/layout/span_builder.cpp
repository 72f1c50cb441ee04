/*
 * Turns a span layout request and the adjustment lists of later passes into a built, line-broken
 * layout. build_span_layout hands one builder to four push steps in turn: paragraph defaults,
 * style spans, adjustments, then inline boxes. The defaults compute the line-height ratio that the
 * spans read, and spacing_at walks the push order backwards to find the letter spacing in force at
 * an offset. The paragraph is built and its lines broken only after these pushes.
 */
#include "tarn-text/layout/span_builder.h"

#include <algorithm>
#include <cmath>

#include "tarn-text/fonts/font_tables.h"
#include "tarn-text/fonts/support.h"

namespace tarn {

namespace {

using textlayout::FontFeature;
using textlayout::Property;
namespace prop = textlayout::prop;

constexpr uint32_t kOpsz = tag_of("opsz");

bool usable_size(float v) {
  return std::isfinite(v) && v > 0;
}

// The chosen settings, then those of `more` for axes they leave alone.
std::vector<VariationSetting> merged(std::vector<VariationSetting> chosen,
                                     std::span<const VariationSetting> more) {
  std::vector<VariationSetting> rest = variation_settings_not_in(chosen, more);
  chosen.insert(chosen.end(), rest.begin(), rest.end());
  return chosen;
}

std::vector<FontFeature> with_ligatures(std::span<const FontFeature> features) {
  // The request's own features follow the two ligature entries, so an explicit liga or clig
  // setting comes after the 1 given here.
  std::vector<FontFeature> out = {{tag_of("liga"), 1}, {tag_of("clig"), 1}};
  out.insert(out.end(), features.begin(), features.end());
  return out;
}

bool spacing_in_play(const SpanLayoutRequest& r, const SpanAdjustments& a) {
  if (r.letter_spacing != 0) return true;
  for (const std::optional<float>& s : r.span_letter_spacing) {
    if (s && *s != 0) return true;
  }
  return std::any_of(a.tracking.begin(), a.tracking.end(),
                     [](const auto& t) { return t.value != 0; });
}

void push_defaults(textlayout::RangedBuilder& b, const SpanLayoutRequest& r,
                   const SpanAdjustments& a, float& ratio) {
  const TextStyle& style = *r.style;
  b.push_default(prop::Families{r.base_stack});
  b.push_default(prop::Locale{r.locale});
  b.push_default(prop::FontSize{style.font_size});
  b.push_default(prop::Weight{style.weight});
  if (style.italic) b.push_default(prop::Style{textlayout::FontStyle::Italic});
  // The first branch that fits decides the features alone, so whole-monospace text ignores the
  // style's settings. Ligature entries are added only when spacing comes from outside the style,
  // as from tracking; if the style itself sets letter spacing, the later branches pass the
  // features on without them.
  if (r.whole_monospace) {
    b.push_default(prop::Features{r.ligatures_off});
  } else if (spacing_in_play(r, a) && style.letter_spacing == 0) {
    b.push_default(prop::Features{with_ligatures(
        r.features_changed ? r.features
                           : textlayout::parse_feature_settings(style.feature_settings))});
  } else if (r.features_changed) {
    b.push_default(prop::Features{r.features});
  } else if (!style.feature_settings.empty()) {
    b.push_default(prop::Features{textlayout::parse_feature_settings(style.feature_settings)});
  }
  std::vector<VariationSetting> variations =
      merged(variations_with_optical_size(style, style.font_size), r.implied_axes);
  if (!variations.empty()) b.push_default(prop::Variations{variations});
  float line_height = style_line_height(style);
  // Spans with their own font size reuse this ratio: size 16 with line height 24 gives 1.5, so a
  // span of size 20 gets 30.
  ratio = line_height / style.font_size;
  b.push_default(prop::LineHeight{{textlayout::LineHeight::Kind::Absolute, line_height}});
  if (r.no_wrap) b.push_default(prop::Wrap{textlayout::WrapMode::NoWrap});
  if (r.letter_spacing != 0) b.push_default(prop::LetterSpacing{r.letter_spacing});
}

void push_spans(textlayout::RangedBuilder& b, const SpanLayoutRequest& r, float ratio) {
  const TextStyle& style = *r.style;
  auto length = static_cast<uint32_t>(r.text.size());
  uint16_t number = 0;
  for (size_t i = 0; i < r.spans.size(); ++i) {
    const TextSpan& span = r.spans[i];
    if (!span.relevant()) continue;
    // Counting comes before the range check, so a relevant span beyond the text still uses up a
    // number. Brush n thus stays in step with entry n - 1 of decorated_spans for the same spans.
    ++number;
    uint32_t start = std::min(span.start, length), end = std::min(span.end, length);
    if (span.start >= length) continue;
    b.push(prop::Brush{number}, start, end);
    if (span.monospace) {
      b.push(prop::Families{r.monospace_stack}, start, end);
      b.push(prop::Features{r.ligatures_off}, start, end);
    }
    if (span.weight) b.push(prop::Weight{*span.weight}, start, end);
    if (span.italic) b.push(prop::Style{textlayout::FontStyle::Italic}, start, end);
    if (span.font_size) {
      b.push(prop::FontSize{*span.font_size}, start, end);
      b.push(prop::LineHeight{{textlayout::LineHeight::Kind::FontSizeRelative, ratio}}, start, end);
    }
    // i counts every span, relevant or not, because the per-span lists run parallel to r.spans.
    // They may be shorter; a missing entry falls back to the implied axes, which then compare
    // equal below.
    const std::vector<VariationSetting>& axes =
        i < r.span_axes.size() ? r.span_axes[i] : r.implied_axes;
    if ((span.font_size && style.optical_size_mode == OpticalSizeMode::Automatic) ||
        axes != r.implied_axes) {
      b.push(
          prop::Variations{merged(
              variations_with_optical_size(style, span.font_size.value_or(style.font_size)), axes)},
          start, end);
    }
    if (i < r.span_letter_spacing.size() && r.span_letter_spacing[i]) {
      b.push(prop::LetterSpacing{*r.span_letter_spacing[i]}, start, end);
    }
  }
}

// The letter spacing a synthetic-bold range widens by one pixel.
float spacing_at(const SpanLayoutRequest& r, const SpanAdjustments& a, uint64_t at) {
  // Sources are tried in the reverse of their push order: tracking, then spans from last to first,
  // then the default. With a default of 0.5 and a covering span of 2 the result is 2, and the bold
  // range gets 3.
  for (const auto& t : a.tracking) {
    if (t.start <= at && at < t.end) return t.value;
  }
  for (size_t i = r.spans.size(); i-- > 0;) {
    if (i >= r.span_letter_spacing.size() || !r.span_letter_spacing[i]) continue;
    uint32_t end = std::min<uint32_t>(r.spans[i].end, static_cast<uint32_t>(r.text.size()));
    if (r.spans[i].start <= at && at < end) return *r.span_letter_spacing[i];
  }
  return r.letter_spacing;
}

void push_adjustments(textlayout::RangedBuilder& b, const SpanLayoutRequest& r,
                      const SpanAdjustments& a) {
  auto range = [](const auto& adj) { return std::pair<uint32_t, uint32_t>(adj.start, adj.end); };
  for (const auto& w : a.synthetic_weight)
    b.push(prop::Weight{w.value}, range(w).first, range(w).second);
  for (const auto& h : a.line_height) {
    b.push(prop::LineHeight{{textlayout::LineHeight::Kind::Absolute, h.value}}, range(h).first,
           range(h).second);
  }
  for (const auto& bold : a.bold_brush)
    b.push(prop::Brush{bold.value}, range(bold).first, range(bold).second);
  // A slot without a stack gets this empty list, so Families carries no null pointer from here.
  // The slot must be below 4, the size of fallback_stacks.
  auto empty_stack = std::make_shared<const std::vector<std::string>>();
  for (const RunStackRange& f : r.fallback_ranges) {
    const textlayout::FamilyStack& stack = r.fallback_stacks[f.slot];
    b.push(prop::Families{stack ? stack : empty_stack}, f.start, f.end);
  }
  for (const auto& t : a.tracking)
    b.push(prop::LetterSpacing{t.value}, range(t).first, range(t).second);
  for (const auto& x : a.extra_advance)
    b.push(prop::WordSpacing{x.value}, range(x).first, range(x).second);
  // These come after the tracking pushes because each value already includes the tracking at the
  // range's start plus one; pushed earlier, it would be followed by the bare tracking value. The
  // spacing at the start is used for the whole range.
  for (const auto& bold : a.bold_brush) {
    b.push(prop::LetterSpacing{spacing_at(r, a, bold.start) + 1.0f}, range(bold).first,
           range(bold).second);
  }
}

void push_boxes(textlayout::RangedBuilder& b, const SpanLayoutRequest& r) {
  for (const BoxedRange& box : r.boxed) {
    auto start = static_cast<uint32_t>(box.start), end = static_cast<uint32_t>(box.end);
    // Collapsed text shrinks to a font size of 0.001 after scaling, with no line height or
    // spacing, and the opening box carries the height and offset instead.
    if (box.collapse) {
      b.push(prop::FontSize{0.001f / r.scale}, start, end);
      b.push(prop::LineHeight{{textlayout::LineHeight::Kind::Absolute, 0}}, start, end);
      b.push(prop::LetterSpacing{0}, start, end);
      b.push(prop::WordSpacing{0}, start, end);
    }
    // Bit 62 marks these ids, the key sits above bit 0, and bit 0 tells closing from opening: key
    // 5 gives 2^62 + 10 and 2^62 + 11. Keys must stay below 2^61 to leave bit 62 alone.
    uint64_t id = (uint64_t{1} << 62) | (box.key << 1);
    textlayout::InlineBox opening{id, start, static_cast<float>(box.start_padding), 0,
                                  std::nullopt};
    if (box.collapse) {
      opening.height = box.box_height;
      opening.vertical_offset = box.box_offset;
    }
    b.push_inline_box(opening);
    b.push_inline_box({id | 1, end, static_cast<float>(box.end_padding), 0, std::nullopt});
  }
}

}  // namespace

std::vector<VariationSetting> variations_with_optical_size(const TextStyle& style, float size) {
  std::vector<VariationSetting> settings =
      textlayout::parse_variation_settings(style.variation_settings);
  auto has_opsz = [&] {
    return std::any_of(settings.begin(), settings.end(),
                       [](const VariationSetting& s) { return s.tag == kOpsz; });
  };
  // An opsz in the style's own settings wins over the automatic one.
  if (style.optical_size_mode == OpticalSizeMode::Automatic && !has_opsz() && usable_size(size))
    settings.push_back({kOpsz, size});
  // A fixed size replaces any opsz the style lists; if that size is unusable, the old entry is
  // still removed and no opsz remains.
  if (style.optical_size_mode == OpticalSizeMode::Fixed) {
    std::erase_if(settings, [](const VariationSetting& s) { return s.tag == kOpsz; });
    if (usable_size(style.optical_size)) settings.push_back({kOpsz, style.optical_size});
  }
  return settings;
}

textlayout::Layout build_span_layout(const SpanLayoutRequest& r, textlayout::LayoutContext& context,
                                     const textlayout::FontCollection& fonts,
                                     const SpanAdjustments& a, const textlayout::Layout* previous) {
  auto direction = r.direction == TextDirection::LeftToRight   ? textlayout::Direction::LeftToRight
                   : r.direction == TextDirection::RightToLeft ? textlayout::Direction::RightToLeft
                                                               : textlayout::Direction::Auto;
  textlayout::RangedBuilder builder(r.text, r.scale, direction);
  float ratio = 1.25f;
  push_defaults(builder, r, a, ratio);
  push_spans(builder, r, ratio);
  push_adjustments(builder, r, a);
  push_boxes(builder, r);
  textlayout::Layout layout = builder.build(context, fonts, previous);
  break_lines_for_layout(layout, r.text, r.breaking);
  return layout;
}

}  // namespace tarn
