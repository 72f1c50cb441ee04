// What reaches a text field from outside: typed and pasted bytes (not
// always UTF-8), selections from the pointer and accessibility, undo and
// redo, compositions, option changes, formatting commands and key presses,
// in any order. After every step the buffer's invariants hold; undoing
// everything and redoing it all gives the text back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <source_location>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/formatting.h"
#include "tarn-edit/graphemes.h"
#include "tarn-edit/ime.h"
#include "tarn-edit/key_press.h"

namespace {

using tarn::EditBuffer;

// Turns the input bytes into a sequence of edits on one buffer and aborts at the first broken
// rule. Input hands out bytes from the front, and step spends one to choose an operation, whose
// helper draws its own arguments from what remains. Some helpers go through the buffer's editing
// calls; others write to its fields directly and must then normalise and record. check_invariants
// runs after each step, and once the input is spent check_round_trip walks the history both ways.
struct Input {
  const std::uint8_t* data;
  std::size_t size;

  bool empty() const { return size == 0; }
  std::uint8_t byte() {
    // A spent input yields zeros, so a step begun on the last byte still completes with zero
    // arguments and empty text.
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // A length-prefixed piece of the input, as raw bytes.
  std::string_view text() {
    // min takes size by reference and so compares after byte() has lowered it: with one byte left,
    // n is 0 whatever that byte says.
    const std::size_t n = std::min<std::size_t>(byte() % 24, size);
    const std::string_view piece(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return piece;
  }
  // An offset that may lie anywhere, past the end and inside characters.
  std::uint64_t offset(const EditBuffer& b) { return byte() % (b.text.size() + 4); }
};

// The default argument is evaluated where check is called, so the line printed is the caller's.
void check(bool holds, std::source_location at = std::source_location::current()) {
  if (holds) return;
  std::fprintf(stderr, "edit_buffer: the check at line %u failed\n", at.line());
  std::abort();
}

bool inside_pill(const EditBuffer& b, std::uint64_t at) {
  for (const tarn::EditSpan& s : b.styles) {
    // Both comparisons are strict: for a pill over 2 to 5, offsets 3 and 4 are inside, while 2 and
    // 5 are valid caret places.
    if (s.kind == tarn::StyleKind::Pill && s.start < at && at < s.end) return true;
  }
  return false;
}

void check_invariants(const EditBuffer& b) {
  const std::string_view t = b.text;
  check(b.anchor <= t.size() && b.head <= t.size());
  check(base::is_utf8_boundary(t, b.anchor) && base::is_utf8_boundary(t, b.head));
  check(base::is_valid_utf8(t));
  check(!inside_pill(b, b.anchor) && !inside_pill(b, b.head));
  for (const tarn::EditSpan& s : b.styles) {
    check(s.start < s.end && s.end <= t.size());
    check(base::is_utf8_boundary(t, s.start) && base::is_utf8_boundary(t, s.end));
  }
  if (b.secure) {
    // A secure buffer carries no formatting at all, not even the one block per paragraph that
    // other buffers must have.
    check(b.styles.empty() && b.blocks.empty() && b.soft_breaks.empty() && !b.typing_styles);
  } else {
    check(b.blocks.size() == b.paragraph_count());
    for (std::size_t i = 0; i < b.soft_breaks.size(); ++i) {
      // Entries are paragraph indexes, strictly rising. With three paragraphs {1, 2} passes, while
      // {0}, {3}, {1, 1} and {2, 1} abort.
      check(b.soft_breaks[i] != 0 && b.soft_breaks[i] < b.paragraph_count());
      check(i == 0 || b.soft_breaks[i - 1] < b.soft_breaks[i]);
    }
  }
  // What paint and layout ask of every buffer.
  const tarn::DisplayText shown = b.display_text();
  const auto [s, e] = b.selection_range();
  // The masking maps do not account for a composition; paint places the
  // caret and the highlight from the composition's range then.
  const auto [ds, de] = b.text_to_display_range(s, e);
  check(b.composition || (ds <= shown.text.size() && de <= shown.text.size()));
  for (const tarn::DisplayRange& r : b.display_ranges(0, t.size()))
    check(r.start <= r.end && r.end <= shown.text.size());
  // Asks 7 bytes past the end on purpose; the answer must still fall within the text.
  check(b.display_to_text_offset(shown.text.size() + 7) <= t.size());
}

void delete_back(EditBuffer& b, bool starts_step) {
  const auto [s, e] = b.selection_range();
  if (s < e) {
    b.replace_range(s, e, "", tarn::StepKind::DeleteStart);
    return;
  }
  const std::uint64_t from = tarn::backspace_start(b.text, e);
  b.replace_range(from, e, "", starts_step ? tarn::StepKind::DeleteStart : tarn::StepKind::Delete);
}

void delete_forward(EditBuffer& b) {
  const auto [s, e] = b.selection_range();
  // A selection is deleted alone; a bare caret, where s equals e, reaches to the next grapheme
  // boundary instead.
  const std::uint64_t to = s < e ? e : tarn::next_grapheme_boundary(b.text, e);
  b.replace_range(s, to, "", tarn::StepKind::DeleteStart);
}

// A formatting command's protocol: snapshot, change, normalise, record.
void style_range(EditBuffer& b, Input& in) {
  std::optional<tarn::EditSnapshot> before;
  if (!b.secure) before = b.snapshot();
  const auto kind = static_cast<tarn::StyleKind>(in.byte() % tarn::kStyleKindCount);
  const std::uint64_t start = in.offset(b);
  // The span goes in unchecked: in a 5-byte text it may start at 8 or have length 0. normalize has
  // to repair that before the next invariant check.
  b.styles.push_back({kind, std::string(in.text()), start, start + in.byte() % 9});
  b.normalize();
  b.record_edit(std::move(before), tarn::StepKind::Standalone);
}

void set_block(EditBuffer& b, Input& in) {
  // Secure buffers have no blocks, and the remainder below would divide by zero.
  if (b.blocks.empty()) return;
  std::optional<tarn::EditSnapshot> before = b.snapshot();
  const std::uint8_t kind = in.byte();
  // One byte serves several choices: with two blocks, 231 picks block 1, kind 1 and second value
  // 3, and its 0x20 bit adds a soft break that may be out of range or order.
  b.blocks[kind % b.blocks.size()] = {static_cast<tarn::BlockKind>(kind % 5),
                                      static_cast<std::uint8_t>(kind >> 6)};
  if (kind & 0x20) b.soft_breaks.push_back(in.byte());
  b.normalize();
  b.record_edit(std::move(before), tarn::StepKind::Standalone);
}

// The formatting commands of a rich field.
void format(EditBuffer& b, Input& in) {
  const std::uint8_t which = in.byte();
  const auto kind = static_cast<tarn::StyleKind>(which / 4 % tarn::kStyleKindCount);
  switch (which % 4) {
    case 0:
      tarn::toggle_style(b, {kind, std::string(in.text())});
      break;
    case 1:
      tarn::set_block(b, static_cast<tarn::BlockKind>(which / 4 % 5), in.byte());
      break;
    case 2:
      tarn::outdent(b);
      break;
    case 3:
      tarn::indent_list(b);
      break;
  }
}

// An input method's event, with offsets and clauses that may not fit.
void compose(EditBuffer& b, Input& in) {
  // The same byte picks the event and shapes it: 40 gives a preedit (40 % 5 is 0) with a cursor
  // (bit 8) and two clauses (40 >> 4 is 2).
  const std::uint8_t which = in.byte();
  switch (which % 5) {
    case 0: {
      tarn::ime::Preedit preedit{std::string(in.text()), std::nullopt, {}};
      if ((which & 8) != 0) preedit.cursor.emplace(in.byte() % 32, in.byte() % 32);
      for (int n = (which >> 4) % 4; n > 0; --n)
        preedit.clauses.push_back(
            {in.byte() % 32u, in.byte() % 32u, static_cast<std::uint8_t>(in.byte() & 1)});
      apply_ime(b, preedit);
      break;
    }
    case 1:
      apply_ime(b, tarn::ime::Commit{std::string(in.text())});
      break;
    case 2: {
      const auto start = static_cast<std::uint32_t>(in.offset(b));
      apply_ime(b, tarn::ime::SelectRange{start, static_cast<std::uint32_t>(in.offset(b))});
      break;
    }
    case 3:
      commit_composition(b);
      break;
    case 4:
      b.cancel_composition();
      break;
  }
}

void options(EditBuffer& b, std::uint8_t which) {
  switch (which % 5) {
    case 0:
      b.rich = !b.rich;
      break;
    case 1:
      b.line_mode = static_cast<tarn::LineMode>(which / 5 % 3);
      break;
    case 2:
      b.revealed = !b.revealed;
      break;
    case 3:
      // No step passes false, so this fuzzer never asks for secure mode to be switched off.
      b.set_secure(true);
      break;
    case 4:
      b.allowed_styles = static_cast<std::uint16_t>(which);
      break;
  }
  // The flags above are written directly, so the content must be brought in line with them before
  // the invariants are checked.
  b.normalize();
}

// A key press with any modifiers; text keys type raw bytes.
void press_key(EditBuffer& b, Input& in) {
  tarn::KeyPress key;
  key.key = static_cast<tarn::KeyKind>(in.byte() % (static_cast<int>(tarn::KeyKind::Modifier) + 1));
  const std::uint8_t mods = in.byte();
  key.shift = mods & 1;
  key.ctrl = mods & 2;
  key.alt = mods & 4;
  key.command = mods & 8;
  key.super = mods & 16;
  if (key.key == tarn::KeyKind::Text) key.text = base::SecretText(in.text());
  if (key.key == tarn::KeyKind::Command) key.character = static_cast<char32_t>(in.byte() % 128);
  apply_edit(b, key);
}

void step(EditBuffer& b, Input& in) {
  switch (in.byte() % 18) {
    case 0:
      b.insert_typed(in.text());
      break;
    case 1:
      b.insert_text(in.text());
      break;
    case 2: {
      // Read on its own line because C++ leaves the order of function arguments open; the second
      // offset may be the smaller.
      const std::uint64_t a = in.offset(b);
      b.set_selection(a, in.offset(b));
      break;
    }
    case 3:
      delete_back(b, false);
      break;
    case 4:
      delete_back(b, true);
      break;
    case 5:
      delete_forward(b);
      break;
    case 6:
      b.undo();
      break;
    case 7:
      b.redo();
      break;
    case 8: {
      const std::string_view html = in.text();
      b.paste(html, in.text(), in.byte() & 1);
      break;
    }
    case 9:
      b.seal_history();
      break;
    case 10:
      style_range(b, in);
      break;
    case 11:
      set_block(b, in);
      break;
    case 12:
      compose(b, in);
      break;
    case 13:
      b.set_text(in.text());
      break;
    case 14:
      options(b, in.byte());
      break;
    case 15:
      // Later steps and the final round trip run on the copy, so whatever it fails to carry over
      // can show there.
      b = b.clone();
      break;
    case 16:
      press_key(b, in);
      break;
    case 17:
      format(b, in);
      break;
  }
}

void redo_all(EditBuffer& b) {
  for (int i = 0; i < 300 && !b.history->redo.empty(); ++i)
    b.redo();
}

// From the newest state, undoing everything and redoing it all gives the
// text back.
void check_round_trip(EditBuffer& b) {
  if (b.secure) return;
  b.cancel_composition();
  // An input may end after an undo. With steps "a" then "b" and one undo, the text is "a", yet a
  // full redo gives "ab"; starting from the newest state makes the comparison fair.
  redo_all(b);
  // A copy, since the undos below change the text a view would point into.
  const std::string text(b.text.view());
  for (int i = 0; i < 300 && !b.history->undo.empty(); ++i)
    b.undo();
  redo_all(b);
  check(b.text.view() == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  EditBuffer b;
  while (!in.empty()) {
    // Takes at least one byte while input remains, so the loop ends.
    step(b, in);
    check_invariants(b);
  }
  check_round_trip(b);
  check_invariants(b);
  return 0;
}
