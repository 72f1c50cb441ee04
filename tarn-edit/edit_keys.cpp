#include <algorithm>

#include "tarn-edit/caret_motion.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/graphemes.h"
#include "tarn-edit/key_press.h"
#include "tarn-edit/text_offsets.h"

namespace tarn {
namespace {

bool word_chord(const KeyPress& k) {
  return k.command || k.alt;
}

// Control without the command modifier: the window never sends it, but a
// caller may.
bool line_chord(const KeyPress& k) {
  return k.ctrl && !k.command;
}

bool seals_first(EditKey key) {
  return key != EditKey::Text && key != EditKey::Enter && key != EditKey::Backspace &&
         key != EditKey::Delete;
}

// Control chords type only with Alt (AltGr); Alt+Space is the window's.
bool types(const KeyPress& k) {
  if ((k.ctrl || k.command) && !k.alt) return false;
  return !(k.text.view() == " " && k.alt && !k.ctrl && !k.command && !k.super);
}

EditOutcome submitting() {
  EditOutcome out;
  out.submit = true;
  return out;
}

bool is_caret_key(EditKey key) {
  return key >= EditKey::Left && key <= EditKey::End;
}

}  // namespace

std::optional<char32_t> command_char(const KeyPress& key) {
  if (key.key != EditKey::Command || key.alt || key.super) return std::nullopt;
  if (key.shift && key.character != U'z') return std::nullopt;
  return key.character;
}

void split_paragraph(EditBuffer& b, BlockKind kind, std::uint8_t level, bool joined) {
  if (b.secure || b.line_mode == LineMode::SingleLine) return;
  b.normalize();
  std::optional<EditSnapshot> snap;
  if (std::holds_alternative<GroupIdle>(b.group_start)) snap = b.snapshot();
  const auto [s, e] = b.selection_range();
  const bool typed_here =
      b.typing_styles && b.typing_styles->anchor == b.anchor && b.typing_styles->head == b.head;
  const std::vector<StyleMark> inherited =
      typed_here ? b.typing_styles->kinds : b.inherited_styles_at(s);
  b.splice(s, e, "\n", inherited, BlockStyle{kind, level}, joined);
  b.record_edit(std::move(snap), StepKind::InsertBreak);
}

namespace {

EditOutcome enter_key(EditBuffer& b, const KeyPress& k) {
  if (b.composition) return {};
  if (b.single_line()) return submitting();
  const auto [s, e] = b.selection_range();
  if (b.secure) {
    if (k.ctrl || k.command) return submitting();
    b.replace_range(s, e, "\n", StepKind::InsertBreak);
    return {};
  }
  const std::uint64_t p = line_feeds(b.text.substr(0, s));
  const BlockStyle block = p < b.blocks.size() ? b.blocks[p] : BlockStyle{BlockKind::PlainBlock, 0};
  if (k.shift) {
    split_paragraph(b, block.kind, block.level, b.rich);
    return {};
  }
  if (k.alt) {
    split_paragraph(b, block.kind, block.level, false);
    return {};
  }
  if (block.kind == BlockKind::PlainBlock) return submitting();
  const auto [ps, pe] = b.line_range(p);
  // An empty item or code line keeps its block until block changes land.
  if (s != e || ps != pe) split_paragraph(b, block.kind, block.level, false);
  return {};
}

void backspace_key(EditBuffer& b, const KeyPress& k, std::uint64_t s, std::uint64_t e) {
  const std::string_view t = b.text;
  if (s != e || (masked_field(b) && !t.empty() && !b.edited)) {
    b.replace_range(s, e, "", StepKind::Delete);
    return;
  }
  if (s == 0) return;
  if (line_chord(k)) {
    const std::uint64_t from = hidden_text(b) ? 0 : line_start_before(t, s);
    b.replace_range(from, s, "", StepKind::DeleteStart);
  } else if (word_chord(k)) {
    b.replace_range(prev_word_start(b, s), s, "", StepKind::DeleteStart);
  } else {
    b.replace_range(backspace_start(t, s), s, "", StepKind::Delete);
  }
}

void delete_key(EditBuffer& b, const KeyPress& k, std::uint64_t s, std::uint64_t e) {
  const std::string_view t = b.text;
  if (s != e || (masked_field(b) && !t.empty() && !b.edited)) {
    b.replace_range(s, e, "", StepKind::Delete);
    return;
  }
  if (s >= t.size()) return;
  if (word_chord(k))
    b.replace_range(s, next_word_start(b, s), "", StepKind::DeleteStart);
  else
    b.replace_range(s, next_grapheme_boundary(t, s), "", StepKind::Delete);
}

// Tab types only inside code; lists indent once block changes land.
void tab_key(EditBuffer& b, const KeyPress& k) {
  if (k.ctrl || k.alt || k.command || b.secure || b.single_line() || k.shift) return;
  const auto [s, e] = b.selection_range();
  const std::uint64_t p = line_feeds(b.text.substr(0, s));
  if (p < b.blocks.size() && b.blocks[p].kind == BlockKind::CodeBlock)
    b.replace_range(s, e, "\t", StepKind::Insert);
}

EditOutcome shortcut(EditBuffer& b, const KeyPress& k) {
  const std::optional<char32_t> c = command_char(k);
  if (!c) return {};
  switch (*c) {
    case U'a':
      b.anchor = 0;
      b.head = b.text.size();
      b.typing_styles.reset();
      return {};
    case U'c':
      if (b.secure) return {};
      return {.copied = std::string(b.selected_text())};
    case U'x': {
      if (b.secure) return {};
      EditOutcome out{.copied = std::string(b.selected_text())};
      b.replace_selection("");
      return out;
    }
    case U'y':
      b.redo();
      return {};
    case U'z':
      if (k.shift)
        b.redo();
      else
        b.undo();
      return {};
    default:
      return {};
  }
}

}  // namespace

EditOutcome apply_edit(EditBuffer& b, const KeyPress& k) {
  if (k.key == EditKey::Modifier) return {};
  const std::optional<float> goal = std::exchange(b.goal_x, std::nullopt);
  (void)goal;  // kept for the layout's vertical step; text order has no column
  b.normalize();
  if (masked_field(b)) {
    const bool collapsed = b.anchor == b.head;
    b.head = b.text.size();
    b.anchor = collapsed ? b.text.size() : 0;
    if (is_caret_key(k.key)) {
      b.anchor = k.shift ? 0 : b.text.size();
      return {};
    }
  }
  if (k.key == EditKey::Text && !types(k)) return {};
  if (seals_first(k.key)) b.seal_history();
  const auto [s, e] = b.selection_range();
  switch (k.key) {
    case EditKey::Text:
      if (accepts_any(k.text, b.secure, b.line_mode)) b.insert_typed(k.text);
      return {};
    case EditKey::Enter:
      return enter_key(b, k);
    case EditKey::Backspace:
      backspace_key(b, k, s, e);
      return {};
    case EditKey::Delete:
      delete_key(b, k, s, e);
      return {};
    case EditKey::Left:
    case EditKey::Right: {
      const bool forward = k.key == EditKey::Right;
      std::uint64_t target = 0;
      if (line_chord(k)) {
        target = line_boundary(b, forward);
      } else if (forward) {
        target =
            word_chord(k) ? next_word_start(b, b.head) : next_grapheme_boundary(b.text, b.head);
      } else {
        target =
            word_chord(k) ? prev_word_start(b, b.head) : prev_grapheme_boundary(b.text, b.head);
      }
      finish_move(b, target, k.shift, forward);
      return {};
    }
    case EditKey::Home:
    case EditKey::End: {
      const bool end = k.key == EditKey::End;
      move_head(b, k.command ? (end ? b.text.size() : 0) : line_boundary(b, end), k.shift);
      return {};
    }
    case EditKey::Up:
    case EditKey::Down:
      vertical_move(b, k.key == EditKey::Down, k.shift);
      return {};
    case EditKey::Escape: {
      EditOutcome out;
      out.dismiss = !b.composition;
      return out;
    }
    case EditKey::Tab:
      tab_key(b, k);
      return {};
    case EditKey::Command:
      return shortcut(b, k);
    default:
      return {};
  }
}

}  // namespace tarn
