#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atspi/node.h"

namespace atspi {

class TreeCopy;

// The class name of a long field's line container.
inline constexpr std::string_view kLinesClassName =
    "\x1f"
    "tarn-lines";

// Nodes that carry text for their element and are no AT-SPI objects of
// their own: clients read them through the element's Text interface.
[[nodiscard]] bool is_folded(const Node& node);

// Whether a node answers the Text interface.
[[nodiscard]] bool has_text(const TreeCopy& tree, const Node& node);

// One element's text as AT-SPI counts it: in code points, each with the
// box of the character entry it belongs to, in window pixels.
struct TextView {
  std::string text;
  // The byte offset of every code point, then the text's length.
  std::vector<std::uint32_t> byte_of;
  std::vector<std::optional<Rect>> boxes;
  // The line each code point lies on, counted from 0.
  std::vector<std::uint32_t> line_of;
  // Code points that begin a word.
  std::vector<bool> word_start;
  // Where the caret and the other end of the selection are.
  std::optional<std::int32_t> anchor;
  std::optional<std::int32_t> caret;
  // Whether the text comes from runs; else from the node's value alone,
  // with no boxes and offsets on the node itself.
  bool from_runs = false;
  // A long field: the node's value, with boxes and lines from the pieces
  // of the lines on screen.
  bool from_pieces = false;

  [[nodiscard]] std::int32_t count() const {
    return static_cast<std::int32_t>(byte_of.empty() ? 0 : byte_of.size() - 1);
  }
  // The text of code points [start, end), clamped.
  [[nodiscard]] std::string slice(std::int32_t start, std::int32_t end) const;
};

[[nodiscard]] TextView text_view(const TreeCopy& tree, std::uint64_t id);

// Where a code point offset lies as the toolkit reads a selection: a run
// and an entry index, or a byte offset on the element's own node.
[[nodiscard]] TextPosition text_position_of(const TreeCopy& tree, std::uint64_t id,
                                            const TextView& view, std::int32_t offset);

// The code points [start, end) of the unit around `offset`.
enum class TextGranularity : std::uint32_t {
  Char = 0,
  Word = 1,
  Sentence = 2,
  Line = 3,
  Paragraph = 4
};
struct TextSpan {
  std::int32_t start = 0;
  std::int32_t end = 0;
};
[[nodiscard]] TextSpan text_unit_at(const TextView& view, std::int32_t offset,
                                    TextGranularity granularity);

// A client's offset in [0, count]; an end of -1 means the text's end.
[[nodiscard]] std::int32_t clamp_offset(const TextView& view, std::int32_t offset);

}  // namespace atspi
