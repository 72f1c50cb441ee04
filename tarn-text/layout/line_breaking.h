#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/textlayout/layout.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

inline constexpr float kLargestWidth = 3.4028235e38f;

// The indent unit of a block style in logical pixels at font size s, and
// whether it indents both sides.
struct BlockIndent {
  float unit = 0;
  bool both_sides = false;
};
BlockIndent block_indent(BlockStyle block, float font_size);

struct BreakParameters {
  std::span<const BlockStyle> blocks;
  bool use_blocks = false;
  float font_size = 16;  // logical pixels
  float scale = 1;
  bool wrap = false;
  float max_width = 0;  // device pixels
  bool pretty = false;
};

// One breaking pass with per-line widths and indents from the block style
// of each line's paragraph, and width overrides; fills the line plan.
void break_block_lines(textlayout::Layout& layout, const BreakParameters& params,
                       std::span<const LineWidth> overrides, std::vector<LineWidth>& plan);

// Block passes that keep each padded span (a range bracketed by two padded
// inline boxes) on one line where it fits: a span that would wrap moves to
// the next line whole, and an end box that alone wrapped is taken back.
// The passes append their width overrides to `overrides`.
void break_padded_lines(textlayout::Layout& layout, const BreakParameters& params,
                        std::vector<LineWidth>& overrides);

// Breaks the lines in place: one engine pass for plain text, block passes
// for rich text, then the pretty pass's overrides when asked for.
void break_lines_for_layout(textlayout::Layout& layout, std::string_view text,
                            const BreakParameters& params);

// The paragraph's new line state: its lines broken as above, then aligned by
// the engine's rule for the alignment.
void break_paragraph_lines(textlayout::Layout& layout, std::string_view text,
                           const BreakParameters& params, textlayout::Alignment alignment);

// Whether `break_paragraph_lines` with these parameters would leave the
// layout as a reader sees it: plain text whose lines stand at the width,
// which no balancing pass moves, set from the start of each line, where the
// width it is aligned in places nothing.
[[nodiscard]] bool lines_unchanged_by(const textlayout::Layout& layout, std::string_view text,
                                      const BreakParameters& params,
                                      textlayout::Alignment alignment);

}  // namespace tarn
