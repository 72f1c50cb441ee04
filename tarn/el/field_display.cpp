/*
 * Turns an edit field's display buffer into what its text element draws: style runs, strike spans,
 * line kinds, words and links. refresh_field_links() leaves the link spans in the text's extras,
 * and rebuild_field_display() reads them back from there to colour its runs, so the refresh has to
 * come first for changed links to reach the runs. Both return without a change when the element
 * has no text or no edit field.
 */
#include "tarn/el/field_display.h"

#include <algorithm>

#include "tarn-edit/display_styles.h"
#include "tarn-text/layout/style_spans.h"
#include "tarn/el/el.h"
#include "tarn/el/text_prepare.h"

namespace tarn {

namespace {

SpanColor span_color(Color c) {
  return {c.r, c.g, c.b, c.a};
}

// Also true for a buffer with no blocks at all, since all_of holds on an empty list.
bool plain_for_links(const EditBuffer& b) {
  return b.styles.empty() && std::all_of(b.blocks.begin(), b.blocks.end(), [](const BlockStyle& s) {
           return s.kind == BlockKind::PlainBlock;
         });
}

bool plain_for_display(const EditField& f) {
  return plain_for_links(f.display_buffer) && f.extra_runs.empty();
}

// The checks go through the read-only records, so semantics_mut() is reached only when there is a
// field to hand out; null tells the callers to leave the element alone.
EditField* field_of(El& e) {
  if (!e.semantics || !(*e.semantics)->edit_field || !e.text) return nullptr;
  return &*e.semantics_mut().edit_field;
}

Color color_of(SpanColor c) {
  return {c.r, c.g, c.b, c.a};
}

// A field that names no link colour shows links in the accent blue.
constexpr Color kFieldLinkColor{0.044123f, 0.334699f, 0.922464f, 1.0f};

// Code stands on the decoration set's code background in the text's own
// colour.
FieldTheme field_theme(const EditField& f) {
  FieldTheme theme;
  theme.code_background = color_of(f.display_colors.colors[TextColors::kCodeBackground]);
  // Zero alpha in the first link colour counts as no colour named.
  theme.link = f.link_colors[0].a > 0.0f ? f.link_colors[0] : kFieldLinkColor;
  return theme;
}

// Layers three sources in order: the buffer's styles, the field's extra runs, then the link
// colours. Only shown.spans is moved out; the caller still reads the strikes, line kinds and links
// of the same object afterwards.
std::vector<TextSpan> field_runs(const EditField& f, TextSpec& spec, DisplayStyles& shown) {
  std::vector<TextSpan> runs = std::move(shown.spans);
  for (const TextSpan& extra : f.extra_runs) {
    // Extra runs are given in buffer offsets; one may map to several displayed ranges, or to none,
    // and every piece keeps the run's styling.
    for (const DisplayRange& r : f.display_buffer.display_ranges(extra.start, extra.end)) {
      TextSpan run = extra;
      run.start = static_cast<std::uint32_t>(r.start);
      run.end = static_cast<std::uint32_t>(r.end);
      runs.push_back(run);
    }
  }
  const TextExtras& x = extras_mut(spec);
  for (const InlineSpan& span : x.inline_spans) {
    std::optional<Color> color = span.color ? span.color : x.inline_span_color;
    if (!color) continue;
    TextSpan run;
    run.color = span_color(*color);
    run.start = span.start;
    run.end = span.end;
    runs.push_back(run);
  }
  // Flattening comes before the underline step, so an underline without a colour takes the text
  // colour of the merged run. All four components at zero mean no colour; a run with no colour of
  // its own falls back to the spec's.
  runs = text_span::flatten_style_spans(runs);
  for (TextSpan& run : runs) {
    if (!run.underline) continue;
    const SpanColor& d = run.underline->color;
    if (d.r == 0 && d.g == 0 && d.b == 0 && d.a == 0)
      run.underline->color = run.color ? *run.color : span_color(spec.color);
  }
  return runs;
}

}  // namespace

std::vector<InlineSpan> link_inline_spans(const std::vector<LinkSpan>& spans,
                                          const std::array<Color, 2>& colors) {
  std::vector<InlineSpan> out;
  out.reserve(spans.size());
  for (const LinkSpan& s : spans) {
    out.push_back({std::nullopt, colors[0], colors[1], static_cast<std::uint32_t>(s.start),
                   static_cast<std::uint32_t>(s.end)});
  }
  return out;
}

void El::rebuild_field_display() {
  EditField* f = field_of(*this);
  if (!f) return;
  TextSpec& spec = text_mut();
  TextExtras& x = extras_mut(spec);
  x.color_override = f->display_colors;
  if (plain_for_display(*f)) {
    spec.runs.clear();
    x.strike_spans.clear();
    x.extras_bytes.clear();
    x.extras_words.clear();
    x.inline_spans.clear();
    return;
  }
  DisplayStyles shown =
      f->display_buffer.display_styles(shaping_style(spec).weight, field_theme(*f));
  spec.runs = field_runs(*f, spec, shown);
  TextExtras& out = extras_mut(spec);
  out.strike_spans.clear();
  for (const ByteSpan& s : shown.strikes)
    out.strike_spans.push_back({s.start, s.end, spec.color, 0.0f});
  out.extras_bytes.clear();
  for (const BlockStyle& line : shown.line_kinds)
    out.extras_bytes.push_back(static_cast<std::uint8_t>(line.kind));
  out.extras_words = f->display_buffer.word_list;
  out.links.clear();
  for (LinkSpan& l : shown.links) {
    TextLink& link = out.links.emplace_back();
    link.target = std::move(l.target);
    link.start = static_cast<std::uint32_t>(l.start);
    link.end = static_cast<std::uint32_t>(l.end);
  }
}

void El::refresh_field_links() {
  EditField* f = field_of(*this);
  if (!f) return;
  TextSpec& spec = text_mut();
  const EditBuffer& buffer = f->display_buffer;
  if (plain_for_links(buffer)) {
    extras_mut(spec).inline_spans.clear();
    return;
  }
  std::vector<LinkSpan> spans;
  // A secure buffer gets an empty list, which also removes inline spans left from before.
  if (!buffer.secure) {
    spans = display_link_spans(buffer);
  }
  extras_mut(spec).inline_spans = link_inline_spans(spans, f->link_colors);
}

}  // namespace tarn
