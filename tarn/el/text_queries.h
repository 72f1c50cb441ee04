#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "tarn-text/measure.h"
#include "tarn-text/paint/text_colors.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn/el/records.h"

namespace tarn {

struct EditBuffer;

// Whether the text is laid out as a list of lazily shaped paragraphs.
[[nodiscard]] bool wants_paragraphs(const TextSpec& spec, bool force);
// What the text engine is handed to lay the element's text out; it borrows
// the `TextSpec`'s text, so it is for calls made while that record lives.
[[nodiscard]] TextMeasureRequest text_layout_request(const TextSpec& spec, float scale,
                                                     bool force_paragraphs);
// The plain key of the request `text_layout_request` makes, when it takes
// the plain road with its key current at `scale`.
[[nodiscard]] std::optional<PlainMeasureKey> plain_measure_key(const TextSpec& spec, float scale,
                                                               bool force_paragraphs);
// The engine's alignment for the element's lines, as `MeasureParams` takes it.
[[nodiscard]] std::uint8_t layout_alignment(const TextSpec& spec);
[[nodiscard]] TextColors default_text_colors(const TextSpec& spec);

// The height of one of the text's lines, in points: never less than its
// font size.
[[nodiscard]] float text_line_height(const TextSpec& spec);
// Whether a style run draws something of its own under or beside its
// glyphs: a background or an underline.
[[nodiscard]] bool has_decoration_runs(std::span<const TextSpan> runs);
// Whether the text's own records ask for nothing to be drawn but its
// glyphs: it is not selectable and has no links, inline items or
// decorated runs.
[[nodiscard]] bool text_draws_glyphs_alone(const TextSpec& spec);

// The offsets of a field's text under a point of its layout (of `height`
// device pixels): the hit, a second offset when the hit has one, and the
// affinity.
struct FieldHit {
  std::uint64_t offset = 0;
  std::uint64_t other = 0;
  std::uint8_t upstream = 0;
};
[[nodiscard]] FieldHit field_hit_offset(const EditBuffer& buffer, TextRef layout, float height,
                                        float x, float y, float scale, bool clamp);

enum class TextUnit : std::uint8_t { Character = 0, Word = 1, Line = 2 };
// The range a press selects around the caret; never cuts an atomic run.
[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> field_unit_range(const EditBuffer& buffer,
                                                                       bool single_line,
                                                                       std::uint64_t caret,
                                                                       TextUnit unit);

}  // namespace tarn
