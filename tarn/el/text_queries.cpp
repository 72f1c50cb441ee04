/*
 * Answers questions about a text record and about an edit field without changing either. For a
 * record it decides between plain and paragraph layout, builds the engine's request and gives the
 * matching measure key; the stored layout key is used only if it was computed at exactly the asked
 * scale. For a field it turns a point into text offsets and a caret into the range to select,
 * treating link spans as units that are not cut.
 */
#include "tarn/el/text_queries.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-text/segmenter/icu.h"
#include "tarn/el/text_prepare.h"

namespace tarn {

namespace {

bool has_line_feed(std::string_view text) {
  return std::memchr(text.data(), '\n', text.size()) != nullptr;
}

// Clamps to the text, then steps back to a character boundary: offset 1 inside a two-byte "é"
// gives 0.
std::uint64_t char_start(std::string_view text, std::uint64_t at) {
  at = std::min<std::uint64_t>(at, text.size());
  while (at > 0 && !base::is_utf8_boundary(text, at))
    --at;
  return at;
}

// Relies on the boundaries ascending: the last one at or before c opens the word and the first one
// after it closes it. For boundaries 0, 2, 3 and 5, c = 3 gives 3 to 5.
std::pair<std::uint64_t, std::uint64_t> word_at(std::string_view text, std::uint64_t c) {
  std::uint64_t start = 0, end = text.size();
  for (std::uint32_t b : word_boundaries(text)) {
    if (b <= c) start = b;
    if (b > c) {
      end = b;
      break;
    }
  }
  return {start, end};
}

// The range includes the closing line feed: in "ab\ncd", offsets 0 to 2 give 0 to 3, and offset 3
// gives 3 to 5. The test for zero keeps c - 1 from wrapping around.
std::pair<std::uint64_t, std::uint64_t> line_at(std::string_view text, std::uint64_t c) {
  std::size_t before = c == 0 ? std::string_view::npos : text.rfind('\n', c - 1);
  std::size_t after = text.find('\n', c);
  return {before == std::string_view::npos ? 0 : before + 1,
          after == std::string_view::npos ? text.size() : after + 1};
}

std::vector<LinkSpan> atomic_runs(const EditBuffer& buffer) {
  return collect_link_spans(buffer.styles, buffer.text);
}

// Whether the text's layout key was computed at this scale.
bool key_current(const TextSpec& spec, float scale) {
  return spec.key_valid &&
         std::bit_cast<std::uint32_t>(spec.key_scale) == std::bit_cast<std::uint32_t>(scale);
}

}  // namespace

// Force lifts only the first test. A forced text must still wrap, pass the other exclusions, and
// either have first-strong direction or contain a line feed.
bool wants_paragraphs(const TextSpec& spec, bool force) {
  if (!force && spec.paragraphs == 0) return false;
  if (spec.wrap == 0 || spec.secure != 0 || spec.single_line != 0 || spec.line_limit != 0 ||
      spec.line_option != 0)
    return false;
  if (spec.extras && ((*spec.extras)->live_text || (*spec.extras)->live_snapshot)) return false;
  return spec.paragraphs != 0 || spec.direction == DirectionSource::FirstStrong ||
         has_line_feed(spec.text);
}

TextMeasureRequest text_layout_request(const TextSpec& spec, float scale, bool force_paragraphs) {
  // The text is borrowed, not copied: the commit asks for a request for
  // every text it lays out, and several for a text layout measures.
  return TextMeasureRequest{
      .key =
          key_current(spec, scale) ? std::optional<std::uint64_t>(spec.layout_key) : std::nullopt,
      .style = shaping_style(spec),
      .text = std::string_view(spec.text),
      .spans = spec.runs,
      .blocks = {},
      .inline_items = inline_items_of(spec),
      .direction_mode = spec.direction,
      .direction = spec.rtl,
      .secure = spec.secure != 0,
      .long_text = spec.paragraphs != 0,
      .paragraph_mode = wants_paragraphs(spec, force_paragraphs),
  };
}

// Has to agree with text_layout_request: if that comes to fill in block styles, this key must
// carry them too.
std::optional<PlainMeasureKey> plain_measure_key(const TextSpec& spec, float scale,
                                                 bool force_paragraphs) {
  if (!key_current(spec, scale) || spec.secure != 0 || wants_paragraphs(spec, force_paragraphs))
    return std::nullopt;
  // The request holds no block styles and leaves balanced lines off.
  return PlainMeasureKey{.text_key = spec.layout_key,
                         .family_kind = shaping_family(spec),
                         .blocks = {},
                         .allow_pretty = false};
}

std::uint8_t layout_alignment(const TextSpec& spec) {
  using textlayout::Alignment;
  switch (spec.align) {
    case TextAlign::Center:
      return static_cast<std::uint8_t>(Alignment::Center);
    case TextAlign::End:
      return static_cast<std::uint8_t>(Alignment::End);
    case TextAlign::Start:
      break;
  }
  return static_cast<std::uint8_t>(Alignment::Start);
}

TextColors default_text_colors(const TextSpec& spec) {
  if (spec.extras && (*spec.extras)->color_override) return *(*spec.extras)->color_override;
  return TextColors{};
}

// The record's line height is a multiple of the font size, with 1.25 standing in when it is not
// positive. At size 16 that default gives 20, and a multiple of 0.5 gives 8, raised to 16.
float text_line_height(const TextSpec& spec) {
  const float size = spec.style.size;
  const float line = spec.line_height > 0.0f ? spec.line_height * size : size * 1.25f;
  return std::max(size, line);
}

bool has_decoration_runs(std::span<const TextSpan> runs) {
  return std::ranges::any_of(runs, [](const TextSpan& r) { return r.background || r.underline; });
}

bool text_draws_glyphs_alone(const TextSpec& spec) {
  const bool extras_plain =
      !spec.extras || ((*spec.extras)->links.empty() && (*spec.extras)->inline_spans.empty());
  return spec.selectable == 0 && extras_plain && !has_decoration_runs(spec.runs);
}

FieldHit field_hit_offset(const EditBuffer& buffer, TextRef layout, float height, float x, float y,
                          float scale, bool clamp) {
  float yy = std::max(0.0f, y * scale);
  // Keeps the point just inside the bottom edge when clamping or left of the text. With height 40
  // and scale 2, y = 30 becomes 60 and is then cut to 39.999; height is already in device pixels
  // and is not scaled.
  if (x < 0.0f || clamp) yy = std::min(yy, std::max(0.0f, height - 0.001f));
  HitResult hit = paragraphs_hit_test(layout, x * scale, yy);
  std::uint64_t first = buffer.display_to_text_offset(hit.offset);
  // Without a found cluster both offsets are the same.
  std::uint64_t other = hit.found ? buffer.display_to_text_offset(hit.cluster_start) : first;
  return {first, other, hit.upstream};
}

std::pair<std::uint64_t, std::uint64_t> field_unit_range(const EditBuffer& buffer, bool single_line,
                                                         std::uint64_t caret, TextUnit unit) {
  std::string_view text = buffer.text;
  std::pair<std::uint64_t, std::uint64_t> range;
  std::vector<LinkSpan> atoms = atomic_runs(buffer);
  if (unit == TextUnit::Character) {
    std::uint64_t c = char_start(text, caret);
    // An empty range at the caret, which the loop at the end widens to a whole atomic run if the
    // caret is strictly inside one.
    range = {c, c};
  } else if (buffer.secure || (unit == TextUnit::Line && single_line)) {
    return {0, text.size()};
  } else {
    auto atom = std::find_if(atoms.begin(), atoms.end(),
                             [&](const LinkSpan& a) { return a.start <= caret && caret < a.end; });
    if (atom != atoms.end() && unit == TextUnit::Word) {
      range = {atom->start, atom->end};
    } else if (atom != atoms.end()) {
      auto line = line_at(text, caret);
      // An atomic run may itself span line feeds, so the result covers both the run and the
      // caret's line.
      range = {std::min(atom->start, line.first), std::max(atom->end, line.second)};
    } else {
      range = unit == TextUnit::Word ? word_at(text, caret) : line_at(text, caret);
    }
  }
  // Pushes edges that fall inside an atomic run outward. With a run 4 to 9, a range 2 to 6 becomes
  // 2 to 9, and an empty range at 6 becomes 4 to 9, while a caret at 4 or 9 stays empty.
  for (const LinkSpan& a : atoms) {
    if (a.start < range.first && range.first < a.end) range.first = a.start;
    if (a.start < range.second && range.second <= a.end) range.second = a.end;
  }
  return range;
}

}  // namespace tarn
