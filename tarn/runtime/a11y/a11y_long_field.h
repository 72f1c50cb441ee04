#pragma once

// Text fields too long to expose as runs over their whole text: the
// field's own node keeps the text (its value) and the selection in bytes,
// and one container child holds a piece per line the window shows, plus
// the caret's line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/atspi/node.h"
#include "tarn/a11y/roles.h"
#include "tarn/runtime/a11y/a11y_text_runs.h"

namespace tarn {

struct A11yInputs;
struct A11yPlacement;
struct RetainedNode;

inline constexpr std::size_t kMaxLinePieces = 512;

// Whether the field is exposed in pieces rather than runs: its text is
// longer than 65,536 bytes, laid out lazily, or not covered by its layout.
[[nodiscard]] bool is_long_field(const RetainedNode& node);

// The length in bytes of the text the element displays: a secure field's
// bullets, a composition in place of the selection.
[[nodiscard]] std::optional<std::uint64_t> display_text_len(const RetainedNode& node);

// What the pieces depend on; equal stamps let the last pieces stand.
[[nodiscard]] std::uint64_t long_field_stamp(const A11yInputs& in, std::uint32_t index,
                                             const A11yPlacement& placement);

// The container, then its pieces in order.
[[nodiscard]] std::vector<std::pair<std::uint64_t, atspi::Node>> long_field_nodes(
    const A11yInputs& in, std::uint32_t index, const A11yPlacement& placement);

// The line pieces of a field in display-text offsets: those of the lines
// within [top, bottom] (layout units of the field) and the caret's line.
[[nodiscard]] std::vector<A11yTextRun> long_field_pieces(const A11yInputs& in, std::uint32_t index,
                                                         const A11yPlacement& placement);

// A vertical range in layout units; lines outside it give no pieces.
struct PieceFilter {
  float top = 0.0f;
  float bottom = 0.0f;
};

// Appends the pieces of one paragraph's lines, at most up to `limit`
// pieces in all, with the paragraph's line break on its last one.
void paragraph_pieces(const ParagraphView& paragraph, std::string_view text,
                      const TextOrigin& origin, std::optional<PieceFilter> filter,
                      std::size_t limit, std::vector<A11yTextRun>& pieces);

// Adds the line break after a paragraph of a list to its last piece, when
// the walk reached the paragraph's last line.
void append_line_break(const ParagraphView& paragraph, std::string_view text, std::size_t before,
                       bool last_line, std::vector<A11yTextRun>& pieces);

// Author ids: the container's text identity in hex with the caret's
// affinity, a piece's byte range.
[[nodiscard]] std::string long_field_author_id(std::uint64_t identity, bool upstream);
[[nodiscard]] std::string line_piece_author_id(std::uint64_t start, std::uint64_t end);

// A long field's container id, from the element's node id.
[[nodiscard]] constexpr std::uint64_t long_field_container_id(std::uint64_t element_id) {
  return element_id + kLongFieldSubId;
}

inline constexpr std::string_view kLinesClass =
    "\x1f"
    "tarn-lines";
inline constexpr std::string_view kLineClass =
    "\x1f"
    "tarn-line";

}  // namespace tarn
