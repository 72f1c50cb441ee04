#pragma once

#include <vector>

#include "tarn-text/style/text_style.h"
#include "tarn/el/records.h"

namespace tarn {

// The element's extras for writing: created from the defaults, or copied
// when another element shares them.
TextExtras& extras_mut(TextSpec& spec);

// The steps that bring a freshly built text element into the form the text
// engine expects, in the order the commit runs them.
//
// A secret text shows twelve bullets whatever its length (none when empty),
// and everything derived from the secret is wiped.
void mask_secure_text(TextSpec& spec);
// Splits the runs at the style spans' edges and applies the case transform,
// leaving a CaseMap from which copying gives the source text back.
void prepare_text_runs(TextSpec& spec);
void compute_layout_key(TextSpec& spec, float scale);
// The layout key of a text that is not secure, at `scale`.
[[nodiscard]] std::uint64_t layout_key_for(const TextSpec& spec, float scale);

// The text engine's base style of an element's style block, and the face
// family it names.
TextStyle shaping_style(const TextSpec& spec);
[[nodiscard]] FamilyKind shaping_family(const TextSpec& spec);
// The line height of the base style, in points.
[[nodiscard]] float shaping_line_height(const TextSpec& spec);
// The inline spans as the text engine's inline items.
std::vector<InlineItem> inline_items_of(const TextSpec& spec);

// Every stored byte range of the text record: runs, links, marks, hidden ranges, style and
// strike spans, annotations and, with `with_inline_spans`, the inline spans.
template <class F>
void for_each_text_range(TextSpec& spec, bool with_inline_spans, F f);

}  // namespace tarn

namespace tarn {

template <class F>
void for_each_text_range(TextSpec& spec, bool with_inline_spans, F f) {
  for (TextSpan& run : spec.runs)
    f(run.start, run.end);
  if (!spec.extras) return;
  TextExtras& x = extras_mut(spec);
  for (TextLink& l : x.links)
    f(l.start, l.end);
  for (TextMark& m : x.marks)
    f(m.start, m.end);
  for (ByteSpan& h : x.hidden)
    f(h.start, h.end);
  for (StyleSpan& s : x.style_spans)
    f(s.start, s.end);
  for (StrikeSpan& s : x.strike_spans)
    f(s.start, s.end);
  for (TextAnnotation& a : x.annotations)
    f(a.start, a.end);
  if (!with_inline_spans) return;
  for (InlineSpan& s : x.inline_spans)
    f(s.start, s.end);
}

}  // namespace tarn
