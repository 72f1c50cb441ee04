#include <algorithm>

#include "tarn-edit/edit_buffer.h"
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

void EditBuffer::split_paragraph(BlockKind kind, std::uint8_t level, bool joined) {
  if (secure || line_mode == LineMode::SingleLine) return;
  normalize();
  std::optional<EditSnapshot> snap;
  if (std::holds_alternative<GroupIdle>(group_start)) snap = snapshot();
  const auto [s, e] = selection_range();
  const bool typed_here = typing_styles && typing_styles->anchor == anchor &&
                          typing_styles->head == head;
  const std::vector<StyleMark> inherited =
      typed_here ? typing_styles->kinds : inherited_styles_at(s);
  splice(s, e, "\n", inherited, BlockStyle{kind, level}, joined);
  record_edit(std::move(snap), StepKind::InsertBreak);
}

EditOutcome EditBuffer::apply_edit(const KeyPress& k) {
  if (k.key == EditKey::Modifier) return {};
  const std::optional<float> goal = std::exchange(goal_x, std::nullopt);
  (void)goal;  // kept for the layout's vertical step; text order has no column
  normalize();
  if (masked()) {
    const bool collapsed = anchor == head;
    head = text.size();
    anchor = collapsed ? text.size() : 0;
    if (is_caret_key(k.key)) {
      anchor = k.shift ? 0 : text.size();
      return {};
    }
  }
  if (k.key == EditKey::Text && !types(k)) return {};
  if (seals_first(k.key)) seal_history();
  const auto [s, e] = selection_range();
  switch (k.key) {
    case EditKey::Text:
      if (accepts_any(k.text, secure, line_mode)) insert_typed(k.text);
      return {};
    case EditKey::Enter:
      return enter_key(k);
    case EditKey::Backspace:
      backspace_key(k, s, e);
      return {};
    case EditKey::Delete:
      delete_key(k, s, e);
      return {};
    case EditKey::Left:
    case EditKey::Right: {
      const bool forward = k.key == EditKey::Right;
      std::uint64_t target = 0;
      if (line_chord(k)) {
        target = line_boundary(forward);
      } else if (forward) {
        target = word_chord(k) ? next_word_start(head) : next_grapheme_boundary(text, head);
      } else {
        target = word_chord(k) ? prev_word_start(head) : prev_grapheme_boundary(text, head);
      }
      finish_move(target, k.shift, forward);
      return {};
    }
    case EditKey::Home:
    case EditKey::End: {
      const bool end = k.key == EditKey::End;
      move_head(k.command ? (end ? text.size() : 0) : line_boundary(end), k.shift);
      return {};
    }
    case EditKey::Up:
    case EditKey::Down:
      vertical_move(k.key == EditKey::Down, k.shift);
      return {};
    case EditKey::Escape: {
      EditOutcome out;
      out.dismiss = !composition;
      return out;
    }
    case EditKey::Tab:
      tab_key(k);
      return {};
    case EditKey::Command:
      return shortcut(k);
    default:
      return {};
  }
}

EditOutcome EditBuffer::enter_key(const KeyPress& k) {
  if (composition) return {};
  if (single_line()) return submitting();
  const auto [s, e] = selection_range();
  if (secure) {
    if (k.ctrl || k.command) return submitting();
    replace_range(s, e, "\n", StepKind::InsertBreak);
    return {};
  }
  const std::uint64_t p = line_feeds(text.substr(0, s));
  const BlockStyle block = p < blocks.size() ? blocks[p] : BlockStyle{BlockKind::PlainBlock, 0};
  if (k.shift) {
    split_paragraph(block.kind, block.level, rich);
    return {};
  }
  if (k.alt) {
    split_paragraph(block.kind, block.level, false);
    return {};
  }
  if (block.kind == BlockKind::PlainBlock) return submitting();
  const auto [ps, pe] = line_range(p);
  // An empty item or code line keeps its block until block changes land.
  if (s != e || ps != pe) split_paragraph(block.kind, block.level, false);
  return {};
}

void EditBuffer::backspace_key(const KeyPress& k, std::uint64_t s, std::uint64_t e) {
  const std::string_view t = text;
  if (s != e || (masked() && !t.empty() && !edited)) {
    replace_range(s, e, "", StepKind::Delete);
    return;
  }
  if (s == 0) return;
  if (line_chord(k)) {
    const std::uint64_t from = hidden() ? 0 : line_start_before(t, s);
    replace_range(from, s, "", StepKind::DeleteStart);
  } else if (word_chord(k)) {
    replace_range(prev_word_start(s), s, "", StepKind::DeleteStart);
  } else {
    replace_range(backspace_start(t, s), s, "", StepKind::Delete);
  }
}

void EditBuffer::delete_key(const KeyPress& k, std::uint64_t s, std::uint64_t e) {
  const std::string_view t = text;
  if (s != e || (masked() && !t.empty() && !edited)) {
    replace_range(s, e, "", StepKind::Delete);
    return;
  }
  if (s >= t.size()) return;
  if (word_chord(k))
    replace_range(s, next_word_start(s), "", StepKind::DeleteStart);
  else
    replace_range(s, next_grapheme_boundary(t, s), "", StepKind::Delete);
}

// Tab types only inside code; lists indent once block changes land.
void EditBuffer::tab_key(const KeyPress& k) {
  if (k.ctrl || k.alt || k.command || secure || single_line() || k.shift) return;
  const auto [s, e] = selection_range();
  const std::uint64_t p = line_feeds(text.substr(0, s));
  if (p < blocks.size() && blocks[p].kind == BlockKind::CodeBlock)
    replace_range(s, e, "\t", StepKind::Insert);
}

EditOutcome EditBuffer::shortcut(const KeyPress& k) {
  const std::optional<char32_t> c = command_char(k);
  if (!c) return {};
  switch (*c) {
    case U'a':
      anchor = 0;
      head = text.size();
      typing_styles.reset();
      return {};
    case U'c':
      if (secure) return {};
      return {.copied = std::string(selected_text())};
    case U'x': {
      if (secure) return {};
      EditOutcome out{.copied = std::string(selected_text())};
      replace_selection("");
      return out;
    }
    case U'y':
      redo();
      return {};
    case U'z':
      if (k.shift)
        redo();
      else
        undo();
      return {};
    default:
      return {};
  }
}

}  // namespace tarn
