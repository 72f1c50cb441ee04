#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"

namespace tarn {

namespace {

bool keeps_character(char32_t c, bool multi_line) {
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  return !control || (multi_line && (c == '\t' || c == '\n' || c == '\r'));
}

bool holds_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  });
}

}  // namespace

bool accepts_any(std::string_view text, bool secure, LineMode line_mode) {
  const bool multi_line =
      line_mode == LineMode::MultiLine || (line_mode == LineMode::Auto && !secure);
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = base::decode_utf8(text, i);
    if (keeps_character(c.code_point, multi_line)) return true;
    i += c.length;
  }
  return false;
}

EditOutcome EditBuffer::insert_text(std::string_view t) {
  if (masked_field(*this)) {
    // A masked field shows no position: what is typed goes to the end, or
    // replaces everything when anything is selected.
    const bool collapsed = anchor == head;
    head = text.size();
    anchor = collapsed ? text.size() : 0;
  }
  const base::SecretText f = filter_field_text(secure, line_mode, t);
  replace_selection(f);
  return {};
}

void EditBuffer::insert_typed(std::string_view t) {
  const base::SecretText f = filter_field_text(secure, line_mode, t);
  if (f.empty()) return;
  const auto [start, end] = selection_range();
  replace_range(start, end, f, holds_line_break(f) ? StepKind::InsertBreak : StepKind::Insert);
}

// Pasted HTML keeps its structure once the HTML reader lands; until then
// the plain text stands for it in every field.
EditOutcome EditBuffer::paste(std::string_view html, std::string_view plain, bool) {
  if (secure || is_blank(html) || !plain.empty()) return insert_text(plain);
  return {};
}

}  // namespace tarn
