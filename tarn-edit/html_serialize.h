#pragma once

// A range of a buffer as an HTML fragment for the clipboard: paragraph
// kinds with list nesting, inline styles, pills and right-to-left
// direction, in the vocabulary the paste reader reads back.

#include <cstdint>
#include <string>
#include <vector>

#include "tarn-edit/marks.h"
#include "tarn-text/layout/direction.h"

namespace tarn {

struct EditBuffer;
struct ParagraphInfo;
class StyleSweep;

// One paragraph written: its range clamped to the export.
struct ExportBlock {
  std::uint64_t index = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  BlockKind kind = BlockKind::PlainBlock;
  std::uint8_t level = 0;
  bool joined = false;
};

// How inline tags nest, outermost first: a link is always outside.
[[nodiscard]] std::uint8_t inline_tag_rank(StyleKind kind);

// Offsets past the end are clamped; both lie on character boundaries.
[[nodiscard]] std::string serialize_html(const EditBuffer& buffer, std::uint64_t start,
                                         std::uint64_t end);

// One direction per paragraph of the whole buffer.
[[nodiscard]] std::vector<StrongDirection> paragraph_directions(
    const std::vector<ParagraphInfo>& paragraphs, const EditBuffer& buffer);

// One block's range with its pills; a range with its inline styles. The
// ranges of one export are written in text order, through one sweep of
// the buffer's styles.
void write_block_content(const EditBuffer& buffer, StyleSweep& styles, std::uint64_t start,
                         std::uint64_t end, std::string& out);
void write_inline_html(const EditBuffer& buffer, StyleSweep& styles, std::uint64_t start,
                       std::uint64_t end, std::string& out);

}  // namespace tarn
