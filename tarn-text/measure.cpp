/*
 * Supplies the per-style advance table that paragraph estimates draw on, turns measured text into
 * the size layout receives, and ends or clears the per-context paragraph state. The table is
 * shaped through the text context once per style and scale, then kept in the same state that holds
 * the list cache. Size answers come from either one layout or a paragraph list, and both go
 * through one rounding routine that works in device pixels and divides by the scale last.
 */
#include "tarn-text/measure.h"

#include <algorithm>
#include <cmath>

#include "base/float_math.h"
#include "tarn-text/context.h"
#include "tarn-text/fonts/keys.h"
#include "tarn-text/layout/cache_upkeep.h"

namespace tarn {

namespace {

constexpr size_t kAdvanceCount = 95;

// Each character from U+0021 to U+007E followed by one space.
std::string advance_sample() {
  std::string sample;
  for (char c = 0x21; c <= 0x7e; ++c) {
    sample.push_back(c);
    sample.push_back(' ');
  }
  return sample;
}

std::optional<AsciiAdvances> read_advances(TextContext& cx, const TextStyle& style, float scale) {
  std::string sample = advance_sample();
  ShapeRequest s;
  s.style = style;
  s.scale = scale;
  s.no_wrap = true;
  s.cache_mode = CacheMode::Bypass;
  s.direction = TextDirection::LeftToRight;
  s.text = sample;
  TextLayout layout = cx.shape(s);
  // The same request with no text gives the layout that estimated paragraphs carry until they are
  // shaped.
  s.text = {};
  TextLayout empty = cx.shape(s);
  if (layout->lines.size() != 1) return std::nullopt;
  AsciiAdvances a{empty, {}, 0, 0, false, 0, 0};
  // NaN marks a character that got no cluster, so the finite check below rejects an incomplete
  // table.
  a.advances.fill(NAN);
  const textlayout::Line& line = layout->lines[0];
  for (uint32_t c = 0; c < layout->clusters.size(); ++c) {
    const textlayout::Cluster& cluster = layout->clusters[c];
    if (cluster.text.start >= line.text.end) break;
    auto b = static_cast<uint8_t>(sample[cluster.text.start]);
    // A cluster covering several bytes, such as a ligature, has no advance per character, so the
    // style gets no table.
    if (cluster.text.size() != 1 || b < 0x20 || b > 0x7e) return std::nullopt;
    a.advances[b - 0x20] = cluster.advance;
  }
  if (!std::all_of(a.advances.begin(), a.advances.end(), [](float v) { return std::isfinite(v); }))
    return std::nullopt;
  auto [lo, hi] = std::minmax_element(a.advances.begin(), a.advances.end());
  a.max_advance = *hi;
  a.monospaced = std::fabs(*hi - *lo) <= 0.0001f;
  a.line_height = layout->height;
  if (!layout->runs.empty()) {
    a.ascent = layout->runs[0].metrics.ascent;
    a.descent = std::fabs(layout->runs[0].metrics.descent);
  } else {
    a.ascent = 0.8f * style.font_size * scale;
    a.descent = 0.2f * style.font_size * scale;
  }
  return a;
}

}  // namespace

std::optional<SharedAdvances> ascii_advances(TextContext& cx, const TextStyle& style, float scale) {
  ParagraphState& st = cx.paragraphs;
  uint64_t key = paragraph_style_hash(style, scale);
  // A failed measurement is stored as an empty optional, so such a style is not shaped again on
  // each call.
  if (auto it = st.advances.find(key); it != st.advances.end()) return it->second;
  std::optional<SharedAdvances> made;
  if (std::optional<AsciiAdvances> a = read_advances(cx, style, scale))
    made = SharedAdvances::make(std::move(*a));
  st.advances.emplace(key, made);
  return made;
}

LeafAnswer leaf_measure_answer(const MeasuredText& measured, const TextStyle& style,
                               const LeafRules& rules) {
  return leaf_measure_answer(measured, style_line_height(style), rules);
}

namespace {

// The answer for a text `w` wide and `content` high, `single` its layout
// when it is one.
LeafAnswer answer_of(float w, float content, const textlayout::Layout* single, float line_height,
                     const LeafRules& rules) {
  float line = line_height * rules.scale;
  float h = std::isnan(content) ? line : std::max(content, line);
  // The cap comes after the one-line minimum, so a limited text may end up lower than `line`.
  if (single != nullptr && rules.line_limit >= 1 && single->lines.size() > rules.line_limit)
    h = std::min(h, std::ceil(single->lines[rules.line_limit - 1].metrics.bottom));
  h = rules.fractional_height ? base::round_half_away(64 * h) / 64 : std::ceil(h);
  // Rounds up to 1/64 pixel after forgiving 0.001: 10.0005 gives 10, while 10.01 gives 641/64 =
  // 10.015625. `measure_width` adds 1/256 pixel, more than the 0.001 taken here, so text given its
  // own width back still fits.
  float width = std::max(std::ceil((w - 0.001f) * 64), 0.0f) / 64 / rules.scale;
  return {width, h / rules.scale};
}

}  // namespace

LeafAnswer leaf_measure_answer(const MeasuredText& measured, float line_height,
                               const LeafRules& rules) {
  if (const auto* layout = std::get_if<TextLayout>(&measured))
    return leaf_measure_answer(**layout, line_height, rules);
  const ParagraphList& list = *std::get<SharedParagraphs>(measured);
  // Without a single layout, `line_limit` has no effect on a list.
  return answer_of(list.max_width[(rules.wrap == 1) ? 0 : 1], list.total_height, nullptr,
                   line_height, rules);
}

LeafAnswer leaf_measure_answer(const textlayout::Layout& layout, float line_height,
                               const LeafRules& rules) {
  return answer_of(layout.width, layout.height, &layout, line_height, rules);
}

// Trimming runs before the frame advances, while lists used in this commit still carry the current
// frame number. `last_list` is dropped here, so it serves reuse only within one commit; the
// advance tables stay.
void end_paragraph_commit(ParagraphState& st) {
  trim_to_budget(
      st.cache, st.frame, kParagraphCacheBudget,
      [](const ParagraphCacheEntry& e) { return e.last_used; },
      [](const ParagraphCacheEntry& e) { return uint64_t{e.cost}; });
  st.last_list.reset();
  st.index.reset();
  st.diff.reset();
  st.frame += 1;
}

void clear_paragraph_caches(ParagraphState& st) {
  st.cache.clear();
  st.last_list.reset();
  st.index.reset();
  st.diff.reset();
  st.advances.clear();
}

}  // namespace tarn
