#include <algorithm>

#include "tarn-edit/caret_motion.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/formatting.h"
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

bool seals_first(KeyKind key) {
  return key != KeyKind::Text && key != KeyKind::Enter && key != KeyKind::Backspace &&
         key != KeyKind::Delete;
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

bool is_caret_key(KeyKind key) {
  return key >= KeyKind::Left && key <= KeyKind::End;
}

}  // namespace

std::optional<char32_t> command_char(const KeyPress& key) {
  if (key.key != KeyKind::Command || key.alt || key.super) return std::nullopt;
  if (key.shift && key.character != U'z') return std::nullopt;
  return key.character;
}

void split_paragraph(EditBuffer& b, BlockKind kind, std::uint8_t level, bool joined) {
  if (b.secure || b.line_mode == LineMode::SingleLine) return;
  b.normalize();
  std::optional<EditSnapshot> snap = command_snapshot(b);
  const auto [s, e] = b.selection_range();
  const bool typed_here =
      b.typing_styles && b.typing_styles->anchor == b.anchor && b.typing_styles->head == b.head;
  const std::vector<StyleMark> inherited =
      typed_here ? b.typing_styles->kinds : b.inherited_styles_at(s);
  b.splice(s, e, "\n", inherited, BlockStyle{kind, level}, joined);
  b.record_edit(std::move(snap), StepKind::InsertBreak);
}

bool can_append_paragraph(const EditBuffer& b) {
  const std::uint64_t end = b.text.size();
  if (b.secure || b.line_mode == LineMode::SingleLine || b.composition) return false;
  if (b.anchor != end || b.head != end || b.blocks.empty()) return false;
  const BlockKind last = b.blocks.back().kind;
  return last == BlockKind::Quote || last == BlockKind::CodeBlock;
}

void append_paragraph(EditBuffer& b) {
  b.normalize();
  b.seal_history();
  std::optional<EditSnapshot> snap = command_snapshot(b);
  b.typing_styles.reset();
  const std::uint64_t end = b.text.size();
  b.splice(end, end, "\n", {}, BlockStyle{BlockKind::PlainBlock, 0}, false);
  b.record_edit(std::move(snap), StepKind::Standalone);
}

std::optional<StyleKind> style_for_shortcut(const EditBuffer& b, const KeyPress& key) {
  if (key.key != KeyKind::Command || key.shift || key.alt || key.super) return std::nullopt;
  if (!b.rich || b.secure) return std::nullopt;
  std::optional<StyleKind> kind;
  if (key.character == U'b') kind = StyleKind::Bold;
  if (key.character == U'i') kind = StyleKind::Italic;
  if (key.character == U'u') kind = StyleKind::Underline;
  if (kind && b.allowed_styles &&
      (*b.allowed_styles >> static_cast<std::uint32_t>(*kind) & 1u) == 0)
    return std::nullopt;
  return kind;
}

namespace {

// A list item, quote or code line that holds something goes on in a new
// one; an empty one (the last, for code) leaves its block.
void enter_in_block(EditBuffer& b, BlockStyle block, std::uint64_t p, bool occupied) {
  if (block.kind == BlockKind::CodeBlock) {
    const bool code_follows =
        p + 1 < b.blocks.size() && b.blocks[p + 1].kind == BlockKind::CodeBlock;
    if (occupied || code_follows)
      split_paragraph(b, BlockKind::CodeBlock, block.level, false);
    else
      set_block(b, BlockKind::PlainBlock, 0);
    return;
  }
  if (occupied)
    split_paragraph(b, block.kind, block.level, false);
  else
    set_block(b, BlockKind::PlainBlock, 0);
}

EditOutcome enter_key(EditBuffer& b, const KeyPress& k) {
  if (b.composition) return {};
  if (b.single_line()) return submitting();
  const auto [s, e] = b.selection_range();
  if (b.secure) {
    if (k.ctrl || k.command) return submitting();
    b.replace_range(s, e, "\n", StepKind::InsertBreak);
    return {};
  }
  const std::uint64_t p = paragraph_of(b.text, s);
  const BlockStyle block = block_at_selection(b);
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
  enter_in_block(b, block, p, s != e || ps != pe);
  return {};
}

// Backspace at the start of a block paragraph changes its block instead
// of joining it to the one above; false when it joins after all. Where
// blocks cannot change (single-line and secure fields) it deletes, rather
// than doing nothing for ever.
bool backspace_block_start(EditBuffer& b, std::uint64_t s) {
  if (b.secure || b.line_mode == LineMode::SingleLine) return false;
  const std::string_view t = b.text;
  const std::uint64_t p = paragraph_of(t, s);
  if (line_start_before(t, s) != s ||
      std::binary_search(b.soft_breaks.begin(), b.soft_breaks.end(), p))
    return false;
  const BlockStyle block = block_at_selection(b);
  switch (block.kind) {
    case BlockKind::PlainBlock:
      return false;
    case BlockKind::BulletItem:
    case BlockKind::NumberedItem:
      if (block.level > 0)
        set_block(b, block.kind, block.level - 1);
      else
        set_block(b, BlockKind::PlainBlock, 0);
      return true;
    case BlockKind::Quote:
    case BlockKind::CodeBlock:
      if (s != 0 && line_end_after(t, s) != s) return false;
      set_block(b, BlockKind::PlainBlock, 0);
      return true;
  }
  return false;
}

void backspace_key(EditBuffer& b, const KeyPress& k, std::uint64_t s, std::uint64_t e) {
  const std::string_view t = b.text;
  if (s != e || (masked_field(b) && !t.empty() && !b.edited)) {
    b.replace_range(s, e, "", StepKind::Delete);
    return;
  }
  if (!word_chord(k) && !line_chord(k) && backspace_block_start(b, s)) return;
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

// Tab types inside code and indents list items; Shift+Tab outdents.
void tab_key(EditBuffer& b, const KeyPress& k) {
  if (k.ctrl || k.alt || k.command || b.secure || b.single_line()) return;
  if (block_at_selection(b).kind == BlockKind::CodeBlock && !k.shift) {
    const auto [s, e] = b.selection_range();
    b.replace_range(s, e, "\t", StepKind::Insert);
  } else if (k.shift) {
    outdent(b);
  } else {
    indent_list(b);
  }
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
    case U'b':
    case U'i':
    case U'u':
      if (const std::optional<StyleKind> style = style_for_shortcut(b, k))
        toggle_style(b, StyleMark{*style, {}});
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

// Right and Down leave a quote or code block that ends the text by
// appending a plain paragraph after it.
bool leaves_last_block(EditBuffer& b, const KeyPress& k) {
  if (k.shift || k.ctrl || k.alt || k.command) return false;
  if (k.key != KeyKind::Right && k.key != KeyKind::Down) return false;
  if (!can_append_paragraph(b)) return false;
  append_paragraph(b);
  return true;
}

void caret_key(EditBuffer& b, const KeyPress& k, const TextRef* layout, std::optional<float> goal) {
  if (leaves_last_block(b, k)) return;
  switch (k.key) {
    case KeyKind::Left:
    case KeyKind::Right: {
      const bool forward = k.key == KeyKind::Right;
      CaretTarget target;
      if (line_chord(k)) {
        target.offset = line_boundary(b, layout, forward);
      } else {
        const std::optional<CaretTarget> step = visual_step(b, layout, forward, word_chord(k));
        target = step ? *step : CaretTarget{logical_step(b, forward, word_chord(k)), false};
      }
      finish_move(b, target, k.shift, forward, layout);
      return;
    }
    case KeyKind::Home:
    case KeyKind::End: {
      const bool end = k.key == KeyKind::End;
      move_head(b, k.command ? (end ? b.text.size() : 0) : line_boundary(b, layout, end), k.shift);
      return;
    }
    default:
      vertical_move(b, layout, k.key == KeyKind::Down, k.shift, line_chord(k), goal);
      return;
  }
}

}  // namespace

EditOutcome apply_edit(EditBuffer& b, const KeyPress& k, const TextRef* field_layout) {
  if (k.key == KeyKind::Modifier) return {};
  const std::optional<float> goal = std::exchange(b.goal_x, std::nullopt);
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
  if (k.key == KeyKind::Text && !types(k)) return {};
  if (seals_first(k.key)) b.seal_history();
  const auto [s, e] = b.selection_range();
  switch (k.key) {
    case KeyKind::Text:
      if (accepts_any(k.text, b.secure, b.line_mode)) b.insert_typed(k.text);
      return {};
    case KeyKind::Enter:
      return enter_key(b, k);
    case KeyKind::Backspace:
      backspace_key(b, k, s, e);
      return {};
    case KeyKind::Delete:
      delete_key(b, k, s, e);
      return {};
    case KeyKind::Left:
    case KeyKind::Right:
    case KeyKind::Up:
    case KeyKind::Down:
    case KeyKind::Home:
    case KeyKind::End:
      caret_key(b, k, fitting_layout(b, field_layout), goal);
      return {};
    case KeyKind::Escape: {
      EditOutcome out;
      out.dismiss = !b.composition;
      return out;
    }
    case KeyKind::Tab:
      tab_key(b, k);
      return {};
    case KeyKind::Command:
      return shortcut(b, k);
    default:
      return {};
  }
}

}  // namespace tarn
