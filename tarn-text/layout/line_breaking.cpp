/*
 * Breaks a layout's lines, giving each paragraph the indent and width of its block style and
 * steering single lines through width overrides keyed by paragraph and line. Every block pass
 * writes a plan of the widths it meant to use; the span fixes compare that plan with where the
 * boxes landed, append overrides and break again. Balancing overrides are measured on lines that
 * are already broken, so they need a further breaking. Alignment comes last, on the final lines.
 */
#include "tarn-text/layout/line_breaking.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>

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

// Within this distance, in device pixels, two edges touch and a box stands
// at its line's start.
constexpr float kTouch = 0.5f;
// Set in the id of a padded box. Bit 0 tells the two ends apart: the opening box has an even id
// and the closing box the same id with bit 0 set, so `id | 1` finds the partner.
constexpr uint64_t kPaddedBox = uint64_t{1} << 62;

bool is_padded(const textlayout::InlineBox& box) {
  return (box.id & kPaddedBox) != 0;
}
bool opens_span(uint64_t id) {
  return (id & 1) == 0;
}

// A padded box as placed on a line: x from the line's start.
struct PlacedBox {
  uint64_t id = 0;
  float x = 0;
  float width = 0;
};

std::vector<PlacedBox> padded_boxes_on(const textlayout::Layout& layout,
                                       const textlayout::Line& line) {
  std::vector<PlacedBox> boxes;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const textlayout::LineItem& item = layout.line_items[i];
    if (item.kind != textlayout::LineItem::Kind::InlineBox) continue;
    const textlayout::InlineBox& box = layout.inline_boxes[item.index];
    if (is_padded(box)) boxes.push_back({box.id, item.x, box.width});
  }
  return boxes;
}

const PlacedBox* find_box(const std::vector<PlacedBox>& boxes, uint64_t id) {
  const auto it =
      std::find_if(boxes.begin(), boxes.end(), [&](const PlacedBox& b) { return b.id == id; });
  return it == boxes.end() ? nullptr : &*it;
}

// The width that moves the span opened at boxes[s] to the next line, with
// the spans written right before it that touch it; none when the group
// already starts the line.
std::optional<float> move_span_width(const std::vector<PlacedBox>& boxes, size_t s) {
  size_t at = s;
  // Steps back a whole pair at a time: the box before must be a closing one that ends within
  // kTouch, and the box before that its own opening one.
  while (at >= 2) {
    const PlacedBox& end = boxes[at - 1];
    const PlacedBox& its_start = boxes[at - 2];
    const bool touches = boxes[at].x - (end.x + end.width) < kTouch;
    if (opens_span(end.id) || !touches || its_start.id != (end.id & ~uint64_t{1})) break;
    at -= 2;
  }
  if (boxes[at].x < kTouch) return std::nullopt;
  // Ends the line halfway through the opening box, which then no longer fits: a box at 80 that is
  // 10 wide gives 85, short of the 90 it needs.
  return boxes[at].x + boxes[at].width / 2;
}

// The width override line `l` needs for the span opened at boxes[s], if any.
std::optional<float> padded_span_fix(const textlayout::Layout& layout, size_t l,
                                     const std::vector<PlacedBox>& boxes, size_t s, float planned) {
  const PlacedBox& start = boxes[s];
  const uint64_t end_id = start.id | 1;
  if (const PlacedBox* end = find_box(boxes, end_id)) {
    if (end->x + end->width > planned + kTouch) return move_span_width(boxes, s);
    return std::nullopt;
  }
  // The closing box is not on this line. A span that began mid-line moves down whole; for one
  // already at the start, only a closing box that stands first on the next line is pulled back: an
  // advance of 100 and a box 6 wide give 107.
  if (start.x >= kTouch) return move_span_width(boxes, s);
  if (l + 1 >= layout.lines.size()) return std::nullopt;
  const std::vector<PlacedBox> next = padded_boxes_on(layout, layout.lines[l + 1]);
  const PlacedBox* end = find_box(next, end_id);
  if (end == nullptr || end->x >= kTouch) return std::nullopt;
  return layout.lines[l].advance + end->x + end->width + 1.0f;
}

// One walk over the broken lines; whether it appended an override.
bool fix_padded_spans(const textlayout::Layout& layout, const std::vector<LineWidth>& plan,
                      std::vector<LineWidth>& overrides) {
  std::unordered_set<uint64_t> fixed_paragraphs;
  bool appended = false;
  // The plan can be longer than the lines, since an entry is written before the breaker may answer
  // Done.
  const size_t count = std::min(layout.lines.size(), plan.size());
  for (size_t l = 0; l < count; ++l) {
    const LineWidth& entry = plan[l];
    if (fixed_paragraphs.contains(entry.paragraph)) continue;
    const std::vector<PlacedBox> boxes = padded_boxes_on(layout, layout.lines[l]);
    for (size_t s = 0; s < boxes.size(); ++s) {
      if (!opens_span(boxes[s].id)) continue;
      const std::optional<float> width = padded_span_fix(layout, l, boxes, s, entry.width);
      if (!width) continue;
      const LineWidth fix{entry.paragraph, entry.line, *width};
      // An override already in the list has been tried; skipping it lets the walk end with false,
      // which stops the passes.
      if (std::find(overrides.begin(), overrides.end(), fix) != overrides.end()) continue;
      overrides.push_back(fix);
      // One fix per paragraph and walk: the change can shift the lines after it, so the boxes seen
      // there are stale until the next pass.
      fixed_paragraphs.insert(entry.paragraph);
      appended = true;
      break;
    }
  }
  return appended;
}

}  // namespace

BlockIndent block_indent(BlockStyle block, float s) {
  switch (block.kind) {
    case BlockKind::PlainBlock:
      return {};
    case BlockKind::BulletItem:
    case BlockKind::NumberedItem:
      // Levels from 3 up share one indent: at font size 16 the unit is 23, so level 0 gives 23 and
      // level 5 gives 92.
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
    // A code block at font size 16 and scale 2 has r = 24 on both sides, so 600 becomes 552.
    float w = params.wrap ? std::max(params.max_width - r - (indent.both_sides ? r : 0), 1.0f)
                          : kLargestWidth;
    // std::max passes on a NaN in its first argument, so it is caught here.
    w = std::isnan(w) ? full : std::min(full, w);
    // Recorded before the overrides apply, so the plan holds the width the block style allows.
    plan.push_back({paragraph, line, w});
    // The last match wins, so a fix appended by a later pass replaces an earlier one for the same
    // line.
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

void break_padded_lines(textlayout::Layout& layout, const BreakParameters& params,
                        std::vector<LineWidth>& overrides) {
  std::vector<LineWidth> plan;
  const auto padded = static_cast<size_t>(
      std::count_if(layout.inline_boxes.begin(), layout.inline_boxes.end(), is_padded));
  if (!params.wrap || padded < 2) {
    break_block_lines(layout, params, overrides, plan);
    return;
  }
  // At most one pass for each pair of padded boxes, and the last.
  const size_t last = padded / 2 * 2;
  for (size_t pass = 0;; ++pass) {
    break_block_lines(layout, params, overrides, plan);
    // Tested after breaking, so the layout reflects every override gathered so far. Five padded
    // boxes make `last` 4, which allows passes 0 to 4.
    if (pass >= last || !fix_padded_spans(layout, plan, overrides)) return;
  }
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
  std::vector<LineWidth> padded;
  break_padded_lines(layout, params, padded);
  if (!(params.pretty && params.wrap && all_plain(params.blocks))) return;
  std::vector<LineWidth> overrides =
      pretty_line_widths(layout, text, params.font_size, params.scale, params.max_width);
  if (overrides.empty()) return;
  // Starts from the balancing overrides alone; span fixes are worked out again for the new lines
  // and, being appended later, win over them.
  BreakParameters wrapped = params;
  wrapped.wrap = true;
  break_padded_lines(layout, wrapped, overrides);
}

void break_paragraph_lines(textlayout::Layout& layout, std::string_view text,
                           const BreakParameters& params, textlayout::Alignment alignment) {
  break_lines_for_layout(layout, text, params);
  textlayout::align(layout, alignment);
}

bool lines_unchanged_by(const textlayout::Layout& layout, std::string_view text,
                        const BreakParameters& params, textlayout::Alignment alignment) {
  using textlayout::Alignment;
  const bool from_start =
      alignment == Alignment::Left || (alignment == Alignment::Start && !layout.rtl);
  // Aligning again changes nothing only if the layout already carries this alignment, so a
  // different one answers false before any line is measured.
  if (params.use_blocks || !from_start || layout.alignment != alignment) return false;
  if (!textlayout::lines_stand_at(layout, params.wrap ? params.max_width : kLargestWidth))
    return false;
  return !(params.wrap && params.pretty) ||
         pretty_line_widths(layout, text, params.font_size, params.scale, params.max_width).empty();
}

}  // namespace tarn
