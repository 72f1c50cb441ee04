/*
 * Changes the styles and blocks at a buffer's selection. On a range, a style command rewrites the
 * span list; at a caret it only stores the styles for the next typed text and leaves no undo step.
 * Changes to the span and block lists run through `record_formatting`, which makes at most one
 * undo step of each. The commands return early in a secure buffer and normalize the buffer before
 * they read the selection, since its offsets are then used against the text, spans and blocks.
 */
#include "tarn-edit/formatting.h"

#include <algorithm>

#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/text_offsets.h"

namespace tarn {
namespace {

bool is_list(BlockKind kind) {
  return kind == BlockKind::BulletItem || kind == BlockKind::NumberedItem;
}

// Each kind is one bit of the mask, and no mask allows every kind. With mask 0b100, a kind of
// value 2 gives 0b100 >> 2 & 1 = 1 and passes; value 1 gives 0 and fails.
bool style_allowed(const EditBuffer& b, StyleKind kind) {
  return !b.allowed_styles || (*b.allowed_styles >> static_cast<std::uint32_t>(kind) & 1u) != 0;
}

bool block_allowed(const EditBuffer& b, BlockKind kind) {
  return !b.allowed_blocks || (*b.allowed_blocks >> static_cast<unsigned>(kind) & 1u) != 0;
}

// A span matches a pill of the same value, a link of the same target or
// any link for an empty target, and every span of the other kinds' tags.
bool matches(const EditSpan& span, const StyleMark& kind) {
  if (span.kind != kind.kind) return false;
  if (kind.kind == StyleKind::Pill) return span.text == kind.text;
  if (kind.kind == StyleKind::Link) return kind.text.empty() || span.text == kind.text;
  return true;
}

bool caret_in_code(const EditBuffer& b) {
  return block_at_selection(b).kind == BlockKind::CodeBlock;
}

// The paragraphs from the selection start's to its end's; a selection
// ending just after a line feed leaves the paragraph after it out.
struct ParagraphSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

ParagraphSpan selected_paragraphs(const EditBuffer& b) {
  const auto [s, e] = b.selection_range();
  const std::string_view t = b.text;
  const std::uint64_t first = paragraph_of(t, s);
  // With 0 to 2 of "a\nb" selected, the byte before 2 is a line feed, so `end` becomes 1, no line
  // feed is counted and only paragraph 0 is taken.
  const std::uint64_t end = s < e && t[e - 1] == '\n' ? e - 1 : e;
  return {first, std::max(first, first + line_feeds(t.substr(s, end - s)))};
}

void set_typing_styles(EditBuffer& b, std::vector<StyleMark> kinds) {
  b.typing_styles = TypingStyles{std::move(kinds), b.anchor, b.head};
}

// The steps every formatting change over the lists shares: sealed before,
// one standalone step after.
template <class Change>
void record_formatting(EditBuffer& b, const Change& change) {
  // Sealing ends a run of typing even when the change alters nothing and no step is recorded.
  b.seal_history();
  std::optional<EditSnapshot> snap = command_snapshot(b);
  change();
  // Runs before recording, so that the step compares and stores the normalized spans.
  b.normalize_styles();
  b.record_edit(std::move(snap), StepKind::Standalone);
}

// Applies `change` to each list paragraph of the selection.
template <class Change>
bool change_list_levels(EditBuffer& b, const Change& change) {
  if (b.secure || b.line_mode == LineMode::SingleLine) return false;
  b.normalize();
  // Tested before anything is sealed, so a selection without a list leaves the history as it was.
  if (!selection_has_list(b)) return false;
  const ParagraphSpan span = selected_paragraphs(b);
  record_formatting(b, [&] {
    for (std::uint64_t i = span.first; i <= span.last && i < b.blocks.size(); ++i) {
      if (is_list(b.blocks[i].kind)) change(b.blocks[i]);
    }
  });
  return true;
}

}  // namespace

void toggle_style(EditBuffer& b, const StyleMark& kind) {
  if (b.secure || !style_allowed(b, kind.kind)) return;
  b.normalize();
  const auto [s, e] = b.selection_range();
  if (s < e) {
    // One span has to cover the selection alone; two that cover it only together lead to adding.
    const bool covered = std::ranges::any_of(b.styles, [&](const EditSpan& span) {
      return span.start <= s && span.end >= e && matches(span, kind);
    });
    if (covered)
      remove_style(b, kind.kind);
    else
      add_style(b, kind);
    return;
  }
  if (kind.kind == StyleKind::Pill || caret_in_code(b)) return;
  std::vector<StyleMark> kinds = b.active_styles();
  const auto entry =
      std::ranges::find_if(kinds, [&](const StyleMark& m) { return m.kind == kind.kind; });
  // With a link to "a" active, toggling a link to "b" retargets it, while "a" or an empty target
  // switches it off.
  if (entry == kinds.end())
    kinds.push_back(kind);
  else if (kind.kind == StyleKind::Link && !kind.text.empty() && entry->text != kind.text)
    entry->text = kind.text;
  else
    kinds.erase(entry);
  set_typing_styles(b, std::move(kinds));
}

void add_style(EditBuffer& b, const StyleMark& kind) {
  if (b.secure || !style_allowed(b, kind.kind)) return;
  b.normalize();
  const auto [s, e] = b.selection_range();
  if (s < e) {
    record_formatting(b, [&] {
      // Overlapped pills go first, so the new one shares no text with another. A pill that only
      // touches, such as [0, 4) beside a selection of [4, 6), stays.
      if (kind.kind == StyleKind::Pill)
        std::erase_if(b.styles,
                      [&](const EditSpan& p) { return is_pill(p) && p.start < e && s < p.end; });
      b.styles.push_back(EditSpan{kind.kind, kind.text, s, e});
      b.typing_styles.reset();
    });
    return;
  }
  if (kind.kind == StyleKind::Pill || caret_in_code(b)) return;
  std::vector<StyleMark> kinds = b.active_styles();
  const auto entry =
      std::ranges::find_if(kinds, [&](const StyleMark& m) { return m.kind == kind.kind; });
  if (entry == kinds.end())
    kinds.push_back(kind);
  else
    *entry = kind;
  set_typing_styles(b, std::move(kinds));
}

// `allowed_styles` is not consulted here: a style that may not be added can still be removed.
void remove_style(EditBuffer& b, StyleKind kind) {
  if (b.secure) return;
  b.normalize();
  const auto [s, e] = b.selection_range();
  if (s == e) {
    std::vector<StyleMark> kinds = b.active_styles();
    std::erase_if(kinds, [&](const StyleMark& m) { return m.kind == kind; });
    set_typing_styles(b, std::move(kinds));
    return;
  }
  record_formatting(b, [&] {
    std::vector<EditSpan> kept;
    for (EditSpan& span : b.styles) {
      if (span.kind != kind || span.end <= s || span.start >= e) {
        kept.push_back(std::move(span));
        continue;
      }
      // A pill cannot be cut, so one that the selection touches inside goes whole.
      if (kind == StyleKind::Pill) continue;
      // A span of [2, 10) with [4, 6) selected leaves [2, 4) and [6, 10). The left part copies the
      // text because the right part, built second, moves it away.
      if (span.start < s) kept.push_back(EditSpan{span.kind, span.text, span.start, s});
      if (span.end > e) kept.push_back(EditSpan{span.kind, std::move(span.text), e, span.end});
    }
    b.styles = std::move(kept);
    b.typing_styles.reset();
  });
}

void set_block(EditBuffer& b, BlockKind kind, std::uint8_t level) {
  if (b.secure || b.line_mode == LineMode::SingleLine || !block_allowed(b, kind)) return;
  if (is_list(kind)) level = std::min<std::uint8_t>(level, 3);
  b.normalize();
  const ParagraphSpan span = selected_paragraphs(b);
  record_formatting(b, [&] {
    for (std::uint64_t i = span.first; i <= span.last && i < b.blocks.size(); ++i)
      b.blocks[i] = BlockStyle{kind, level};
    if (kind == BlockKind::CodeBlock) b.typing_styles.reset();
  });
}

bool outdent(EditBuffer& b) {
  return change_list_levels(b, [](BlockStyle& block) {
    // Without the test, level 0 would become -1, which is 255 as a byte and would be capped to 3.
    if (block.level > 0) block.level = std::min<std::uint8_t>(block.level - 1, 3);
  });
}

bool indent_list(EditBuffer& b) {
  return change_list_levels(
      b, [](BlockStyle& block) { block.level = std::min<std::uint8_t>(block.level + 1, 3); });
}

bool selection_has_list(const EditBuffer& b) {
  const ParagraphSpan span = selected_paragraphs(b);
  for (std::uint64_t i = span.first; i <= span.last && i < b.blocks.size(); ++i) {
    if (is_list(b.blocks[i].kind)) return true;
  }
  return false;
}

BlockStyle block_at_selection(const EditBuffer& b) {
  const std::uint64_t p = paragraph_of(b.text, b.selection_range().first);
  return p < b.blocks.size() ? b.blocks[p] : BlockStyle{BlockKind::PlainBlock, 0};
}

}  // namespace tarn
