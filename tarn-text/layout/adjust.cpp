/*
 * Examines a finished layout and returns the byte ranges whose weight, line height or boldness
 * should differ from what was shaped. The range builders walk the glyph runs through for_each_run
 * and join touching ranges with append_or_extend. Face data comes from a FontAttributeCache, which
 * only synthetic_weight_ranges empties when the font collection changes; synthetic_bold_ranges
 * uses it as it stands, so after a font change the weight pass has to come first.
 * bold_brush_ranges then cuts bold ranges at the edges of decorated spans.
 */
#include "tarn-text/layout/adjust.h"

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

#include "platform/textlayout/unicode.h"
#include "tarn-text/layout/span_filters.h"

namespace tarn {

namespace {

using textlayout::FaceAttributes;
using textlayout::FontStyle;

// The last span that covers `s` and names a weight wins, else the style's weight holds. Ends are
// exclusive and clamped to the text, so a span reaching past it does no harm.
float asked_weight(std::span<const TextSpan> spans, uint64_t s, uint64_t text_length,
                   float style_weight) {
  float weight = style_weight;
  for (const TextSpan& span : spans) {
    uint64_t start = std::min<uint64_t>(span.start, text_length),
             end = std::min<uint64_t>(span.end, text_length);
    if (span.weight && start <= s && s < end) weight = *span.weight;
  }
  return weight;
}

// The angle counts only for oblique faces; for other styles a differing value is ignored.
bool same_style(const FaceAttributes& a, const FaceAttributes& b) {
  return a.style == b.style &&
         (a.style != FontStyle::Oblique || a.oblique_angle == b.oblique_angle);
}

// Visits every glyph run with a non-empty byte range, lines in order and
// items in visual order.
template <class F>
void for_each_run(const textlayout::Layout& layout, F&& visit) {
  for (const textlayout::Line& line : layout.lines) {
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const textlayout::LineItem& item = layout.line_items[i];
      if (item.kind != textlayout::LineItem::Kind::Run) continue;
      const textlayout::Run& run = layout.runs[item.index];
      // Indexes the first and last cluster directly, so a run item needs at least one cluster.
      uint64_t s = layout.clusters[item.clusters.start].text.start;
      uint64_t e = layout.clusters[item.clusters.end - 1].text.end;
      if (s < e && run.font != textlayout::kNoFont) visit(run, s, e);
    }
  }
}

template <class R>
void append_or_extend(std::vector<R>& list, R range, bool same_value) {
  // Joins only when the new range starts where the last one ended. Right-to-left items arrive in
  // visual order with their offsets going backwards, so they stay separate. The caller compares
  // the values and has to check for an empty list itself.
  if (!list.empty() && list.back().end == range.start && same_value) {
    list.back().end = range.end;
  } else {
    list.push_back(range);
  }
}

bool only_white_space(std::string_view text, uint32_t start, uint32_t end) {
  // next_code_point advances `offset`, which is why the loop has no step of its own. An empty
  // range would count as white space; the caller rules that out first.
  for (uint32_t offset = start; offset < end;) {
    if (!u_isUWhiteSpace(static_cast<UChar32>(textlayout::next_code_point(text, offset))))
      return false;
  }
  return true;
}

// The last smaller, non-monospace, white-space-only span over `s`.
bool in_smaller_space_span(std::string_view text, std::span<const TextSpan> spans, float style_size,
                           uint64_t s) {
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    if (span->monospace || !span->font_size || !(*span->font_size < style_size)) continue;
    // Empty spans, spans past the end and spans that cut through a character are passed over
    // before any decoding starts.
    if (span->start >= span->end || span->end > text.size() ||
        !textlayout::is_char_boundary(text, span->start) ||
        !textlayout::is_char_boundary(text, span->end))
      continue;
    if (!(span->start <= s && s < span->end)) continue;
    if (only_white_space(text, span->start, span->end)) return true;
  }
  return false;
}

// The primary line box: its height and the baseline's depth below its top.
struct PrimaryLineBox {
  float height = 0;
  float baseline = 0;
};

PrimaryLineBox primary_line_box(const TextStyle& style, float scale, float ascent_ratio,
                                float descent_ratio) {
  // For example 16 px text with a 24 px line and ratios 0.9 and 0.25: ascent 14, descent 4, half
  // of the remaining 6 above, so the baseline lies at 17.
  float px = style.font_size * scale;
  float height = style_line_height(style) * scale;
  float ascent = std::round(ascent_ratio * px), descent = std::round(descent_ratio * px);
  return {height, std::floor((height - ascent - descent) * 0.5f) + ascent};
}

// The line height that keeps a run inside the primary box, device pixels;
// none when the run fits already or is larger than the primary font.
std::optional<float> fitted_line_height(const PrimaryLineBox& box, float px,
                                        const textlayout::Run& run) {
  float u = run.font_size;
  // The small margin lets a run of the primary size through despite float rounding.
  if (u > px + 0.001f) return std::nullopt;
  // The run's own share of the line height, in proportion to its size: 12 for an 8 px run where
  // the primary font has 16 px and 24. The caller makes sure px is above zero.
  float z = box.height * u / px;
  float w = std::round(run.metrics.ascent), x = std::round(run.metrics.descent);
  float y = std::floor((z - w - x) * 0.5f);
  float b = box.baseline, i = box.height;
  // Fits when neither the part above the run's baseline nor the part below it sticks out of the
  // primary box.
  if (b >= w + y && i - b >= z - (w + y)) return std::nullopt;
  // Each attempt takes one pixel off the space above the run. Heights from c up to just under c +
  // 2 floor to the same y, hence the 1.984375. With a box of 24, baseline 17, ascent 10, descent 8
  // and z = 18, y = 0 fails because 17 < 18, and y = -1 gives 16: 9 above the baseline and 7
  // below.
  for (int attempt = 0; attempt < 64; ++attempt, y -= 1) {
    float c = 2 * y + w + x;
    float h = std::min({c + 1.984375f, i - b + w + y, z});
    if (h > 0 && b >= w + y && h >= c) return h;
  }
  // No attempt gave a usable height, so the run asks for no height of its own.
  return 0.0f;
}

}  // namespace

std::shared_ptr<const FontAttributes> font_attributes(FontAttributeCache& cache,
                                                      const textlayout::FontCollection& fonts,
                                                      uint64_t font_id, uint32_t face_index) {
  auto key = std::make_pair(font_id, face_index);
  if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  std::shared_ptr<const FontAttributes> found;
  if (std::optional<uint32_t> face = fonts.find_face(font_id, face_index)) {
    // Collects the attributes of every face in the same family, which the weight choice searches
    // later.
    auto family = std::make_shared<std::vector<FaceAttributes>>();
    for (uint32_t member : fonts.family(fonts.face(*face).family)->faces) {
      family->push_back(fonts.face(member).attributes);
    }
    found = std::make_shared<const FontAttributes>(
        FontAttributes{fonts.face(*face).attributes, std::move(family)});
  }
  // A font that was not found is stored as null too, so the search is not repeated until the cache
  // is cleared.
  cache.entries.emplace(key, found);
  return found;
}

std::vector<WeightRange> synthetic_weight_ranges(FontAttributeCache& cache,
                                                 const textlayout::FontCollection& fonts,
                                                 const textlayout::Layout& layout,
                                                 std::span<const TextSpan> spans,
                                                 float style_weight) {
  // Has to happen before the first lookup, or entries from the earlier set of fonts would answer.
  if (cache.generation != fonts.generation()) {
    cache.entries.clear();
    cache.generation = fonts.generation();
  }
  std::vector<WeightRange> ranges;
  for_each_run(layout, [&](const textlayout::Run& run, uint64_t s, uint64_t e) {
    const textlayout::FontRecord& record = layout.fonts[run.font];
    std::shared_ptr<const FontAttributes> attrs =
        font_attributes(cache, fonts, record.font_id, record.face_index);
    if (!attrs) return;
    float w = asked_weight(spans, s, layout.text.size(), style_weight);
    std::optional<float> chosen;
    // Finds the family weight nearest to the asked one among faces with the same style and stretch
    // as the face in use.
    for (const FaceAttributes& candidate : *attrs->family) {
      if (!same_style(candidate, attrs->face) || candidate.stretch != attrs->face.stretch) continue;
      if (!chosen) {
        chosen = candidate.weight;
        continue;
      }
      float d_new = std::fabs(candidate.weight - w), d_old = std::fabs(*chosen - w);
      // A tie goes to the side of 400 on which the asked weight lies: for 500 between 400 and 600
      // it picks 600, for 350 between 300 and 400 it picks 300. When exactly 400 is asked, the
      // first candidate found stays.
      if (d_new < d_old ||
          (d_new == d_old && (candidate.weight - 400) * (w - 400) > (*chosen - 400) * (w - 400))) {
        chosen = candidate.weight;
      }
    }
    // Nothing to report when the face in use already has the nearest weight.
    if (!chosen || *chosen == attrs->face.weight) return;
    float weight = *chosen;
    append_or_extend(ranges, WeightRange{s, e, weight},
                     !ranges.empty() && ranges.back().weight == weight);
  });
  return ranges;
}

std::vector<LineHeightRange> space_span_line_heights(const textlayout::Layout& layout,
                                                     std::string_view text,
                                                     std::span<const TextSpan> spans,
                                                     const TextStyle& style, float scale,
                                                     float ascent_ratio, float descent_ratio) {
  std::vector<LineHeightRange> ranges;
  bool monospace =
      std::any_of(spans.begin(), spans.end(), [](const TextSpan& span) { return span.monospace; });
  // Without any monospace span there is nothing to adjust. The negated comparisons also stop a NaN
  // scale or size before they are used as divisors.
  if (!monospace || !(scale > 0) || !(style.font_size > 0)) return ranges;
  PrimaryLineBox box = primary_line_box(style, scale, ascent_ratio, descent_ratio);
  float px = style.font_size * scale;
  for_each_run(layout, [&](const textlayout::Run& run, uint64_t s, uint64_t e) {
    // Only the run's first byte is tested against the spans, and the result then applies to the
    // whole run.
    if (!in_smaller_space_span(text, spans, style.font_size, s)) return;
    std::optional<float> h = fitted_line_height(box, px, run);
    if (!h) return;
    // The fitted height is in device pixels; dividing by the scale returns it to the units of the
    // style.
    float line_height = *h / scale;
    append_or_extend(ranges, LineHeightRange{s, e, line_height},
                     !ranges.empty() && ranges.back().line_height == line_height);
  });
  return ranges;
}

std::vector<BoldRange> synthetic_bold_ranges(FontAttributeCache& cache,
                                             const textlayout::FontCollection& fonts,
                                             const textlayout::Layout& layout,
                                             std::span<const TextSpan> spans, float style_weight) {
  std::vector<BoldRange> ranges;
  for_each_run(layout, [&](const textlayout::Run& run, uint64_t s, uint64_t e) {
    // Bold is added only when at least 600 is asked for and the face stays below 600: asking 700
    // of a 400 face qualifies, of a 600 face it does not.
    if (asked_weight(spans, s, layout.text.size(), style_weight) < 600) return;
    const textlayout::FontRecord& record = layout.fonts[run.font];
    std::shared_ptr<const FontAttributes> attrs =
        font_attributes(cache, fonts, record.font_id, record.face_index);
    // These ranges carry no value, so touching ones can always be joined.
    if (attrs && attrs->face.weight < 600) append_or_extend(ranges, BoldRange{s, e}, true);
  });
  return ranges;
}

std::vector<BrushRange> bold_brush_ranges(std::span<const BoldRange> ranges,
                                          std::span<const TextSpan> spans) {
  // Brush numbers count the decorated spans from 1; the last covering wins.
  const std::vector<const TextSpan*> decorated = decorated_spans(spans);
  std::vector<BrushRange> out;
  for (const BoldRange& range : ranges) {
    std::vector<uint64_t> cuts =
        decoration_boundaries_inside(range.start, range.end, {}, decorated, {});
    // With the range's own ends added, sorted and without duplicates, neighbouring cuts bound
    // pieces inside which no decoration starts or stops. Testing a piece's first byte is therefore
    // enough.
    cuts.push_back(range.start);
    cuts.push_back(range.end);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      // Every brush made here has the high bit set, with the decoration number in the low 15 bits.
      // For a range of 0 to 10 and one decorated span from 3 to 6, the pieces get 0x8000, 0x8001
      // and 0x8000.
      uint16_t brush = 0x8000;
      for (size_t k = 0; k < decorated.size(); ++k) {
        if (decorated[k]->start <= cuts[i] && cuts[i] < decorated[k]->end)
          brush = static_cast<uint16_t>(0x8000 | (k + 1));
      }
      out.push_back({cuts[i], cuts[i + 1], brush});
    }
  }
  return out;
}

}  // namespace tarn
