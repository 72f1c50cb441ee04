#include "tarn-text/layout/adjust.h"

#include <algorithm>
#include <cmath>

namespace tarn {

namespace {

using textlayout::FaceAttributes;
using textlayout::FontStyle;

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
      uint64_t s = layout.clusters[item.clusters.start].text.start;
      uint64_t e = layout.clusters[item.clusters.end - 1].text.end;
      if (s < e && run.font != textlayout::kNoFont) visit(run, s, e);
    }
  }
}

template <class R>
void append_or_extend(std::vector<R>& list, R range, bool same_value) {
  if (!list.empty() && list.back().end == range.start && same_value) {
    list.back().end = range.end;
  } else {
    list.push_back(range);
  }
}

}  // namespace

std::shared_ptr<const FontAttributes> font_attributes(FontAttributeCache& cache,
                                                      const textlayout::FontCollection& fonts,
                                                      uint64_t font_id, uint32_t face_index) {
  auto key = std::make_pair(font_id, face_index);
  if (auto it = cache.entries.find(key); it != cache.entries.end()) return it->second;
  std::shared_ptr<const FontAttributes> found;
  if (std::optional<uint32_t> face = fonts.find_face(font_id, face_index)) {
    auto family = std::make_shared<std::vector<FaceAttributes>>();
    for (uint32_t member : fonts.family(fonts.face(*face).family)->faces) {
      family->push_back(fonts.face(member).attributes);
    }
    found = std::make_shared<const FontAttributes>(
        FontAttributes{fonts.face(*face).attributes, std::move(family)});
  }
  cache.entries.emplace(key, found);
  return found;
}

std::vector<WeightRange> synthetic_weight_ranges(FontAttributeCache& cache,
                                                 const textlayout::FontCollection& fonts,
                                                 const textlayout::Layout& layout,
                                                 std::span<const TextSpan> spans,
                                                 float style_weight) {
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
    for (const FaceAttributes& candidate : *attrs->family) {
      if (!same_style(candidate, attrs->face) || candidate.stretch != attrs->face.stretch) continue;
      if (!chosen) {
        chosen = candidate.weight;
        continue;
      }
      float d_new = std::fabs(candidate.weight - w), d_old = std::fabs(*chosen - w);
      if (d_new < d_old ||
          (d_new == d_old && (candidate.weight - 400) * (w - 400) > (*chosen - 400) * (w - 400))) {
        chosen = candidate.weight;
      }
    }
    if (!chosen || *chosen == attrs->face.weight) return;
    float weight = *chosen;
    append_or_extend(ranges, WeightRange{s, e, weight},
                     !ranges.empty() && ranges.back().weight == weight);
  });
  return ranges;
}

std::vector<BoldRange> synthetic_bold_ranges(FontAttributeCache& cache,
                                             const textlayout::FontCollection& fonts,
                                             const textlayout::Layout& layout,
                                             std::span<const TextSpan> spans, float style_weight) {
  std::vector<BoldRange> ranges;
  for_each_run(layout, [&](const textlayout::Run& run, uint64_t s, uint64_t e) {
    if (asked_weight(spans, s, layout.text.size(), style_weight) < 600) return;
    const textlayout::FontRecord& record = layout.fonts[run.font];
    std::shared_ptr<const FontAttributes> attrs =
        font_attributes(cache, fonts, record.font_id, record.face_index);
    if (attrs && attrs->face.weight < 600) append_or_extend(ranges, BoldRange{s, e}, true);
  });
  return ranges;
}

std::vector<BrushRange> bold_brush_ranges(std::span<const BoldRange> ranges,
                                          std::span<const TextSpan> spans) {
  std::vector<BrushRange> out;
  for (const BoldRange& range : ranges) {
    std::vector<uint64_t> cuts = {range.start, range.end};
    for (const TextSpan& span : spans) {
      if (!span.relevant()) continue;
      for (uint64_t edge : {uint64_t{span.start}, uint64_t{span.end}}) {
        if (edge > range.start && edge < range.end) cuts.push_back(edge);
      }
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      uint16_t brush = 0x8000, number = 0;
      for (const TextSpan& span : spans) {
        if (!span.relevant()) continue;
        ++number;
        if (span.start <= cuts[i] && cuts[i] < span.end)
          brush = static_cast<uint16_t>(0x8000 | number);
      }
      out.push_back({cuts[i], cuts[i + 1], brush});
    }
  }
  return out;
}

}  // namespace tarn
