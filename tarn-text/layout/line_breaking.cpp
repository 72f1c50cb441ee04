#include "tarn-text/layout/line_breaking.h"

#include <algorithm>
#include <cmath>

#include "platform/textlayout/line_break.h"
#include "tarn-text/layout/pretty.h"

namespace tarn {

namespace {

float round_half_away(float v) {
  return std::round(v);
}

bool all_plain(std::span<const BlockStyle> blocks) {
  return std::all_of(blocks.begin(), blocks.end(),
                     [](BlockStyle b) { return b.kind == BlockKind::PlainBlock; });
}

}  // namespace

BlockIndent block_indent(BlockStyle block, float s) {
  switch (block.kind) {
    case BlockKind::PlainBlock:
      return {};
    case BlockKind::BulletItem:
    case BlockKind::NumberedItem:
      return {(std::min<float>(block.level, 3) + 1) * std::max(round_half_away(1.45f * s), 18.0f),
              false};
    case BlockKind::Quote:
      return {std::max(round_half_away(1.1f * s), 14.0f), false};
    case BlockKind::CodeBlock:
      return {std::max(round_half_away(0.75f * s), 10.0f), true};
  }
  return {};
}

void break_block_lines(textlayout::Layout& layout, const BreakParameters& params,
                       std::span<const LineWidth> overrides, std::vector<LineWidth>& plan) {
  plan.clear();
  float full = params.wrap ? params.max_width : kLargestWidth;
  textlayout::LineBreaker breaker(layout);
  uint64_t paragraph = 0, line = 0;
  while (!breaker.done()) {
    BlockStyle block = paragraph < params.blocks.size() ? params.blocks[paragraph] : BlockStyle{};
    BlockIndent indent = block_indent(block, params.font_size);
    float r = round_half_away(indent.unit * params.scale);
    float w = params.wrap ? std::max(params.max_width - r - (indent.both_sides ? r : 0), 1.0f)
                          : kLargestWidth;
    w = std::isnan(w) ? full : std::min(full, w);
    plan.push_back({paragraph, line, w});
    for (const LineWidth& o : overrides) {
      if (o.paragraph == paragraph && o.line == line) w = o.width;
    }
    textlayout::BreakStatus status = breaker.break_next(w, r, std::max(w, full));
    if (status == textlayout::BreakStatus::Done) break;
    if (status == textlayout::BreakStatus::HardBreak) {
      ++paragraph;
      line = 0;
    } else {
      ++line;
    }
  }
  breaker.finish();
}

void break_lines_for_layout(textlayout::Layout& layout, std::string_view text,
                            const BreakParameters& params) {
  std::vector<LineWidth> plan;
  if (!params.use_blocks) {
    textlayout::break_all_lines(layout, params.wrap ? params.max_width : kLargestWidth);
    if (!(params.wrap && params.pretty)) return;
    std::vector<LineWidth> overrides =
        pretty_line_widths(layout, text, params.font_size, params.scale, params.max_width);
    if (overrides.empty()) return;
    BreakParameters plain = params;
    plain.blocks = {};
    plain.wrap = true;
    break_block_lines(layout, plain, overrides, plan);
    return;
  }
  break_block_lines(layout, params, {}, plan);
  if (!(params.pretty && params.wrap && all_plain(params.blocks))) return;
  std::vector<LineWidth> overrides =
      pretty_line_widths(layout, text, params.font_size, params.scale, params.max_width);
  if (!overrides.empty()) break_block_lines(layout, params, overrides, plan);
}

}  // namespace tarn
