/*
 * Brings typed and pasted text into an EditBuffer. insert_text and insert_typed filter plain text
 * and replace the selection with it. paste parses HTML into a second buffer and falls back to
 * insert_text when that adds no formatting or the target does not take it; otherwise it splices
 * the fragment in, as paragraphs or flattened to one line, and records the whole as one step. Both
 * splicing methods append styles at the end of the list, so paste must normalize after them.
 */
#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"
#include "tarn-edit/edit_modes.h"
#include "tarn-edit/html_parse.h"
#include "tarn-edit/text_offsets.h"

namespace tarn {

namespace {

bool keeps_character(char32_t c, bool multi_line) {
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  return !control || (multi_line && (c == '\t' || c == '\n' || c == '\r'));
}

bool holds_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// A pasted fragment that carries more than plain paragraphs.
bool holds_rich_text(const EditBuffer& parsed) {
  return !parsed.styles.empty() ||
         std::any_of(parsed.blocks.begin(), parsed.blocks.end(),
                     [](const BlockStyle& b) { return b.kind != BlockKind::PlainBlock; });
}

// A paragraph without an entry counts as a default block.
BlockStyle block_of(const EditBuffer& b, std::uint64_t paragraph) {
  return paragraph < b.blocks.size() ? b.blocks[paragraph] : BlockStyle{};
}

// A single line keeps no control character and no line or paragraph
// separator of pasted text; line feeds become spaces first.
bool dropped_when_flat(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Empty text is blank too, so a paste without HTML takes the plain path.
bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  });
}

}  // namespace

// One character that may stay is enough, and empty text has none. A lone line feed is accepted in
// a multi-line field and refused in a single-line one.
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
    // `collapsed` had to be read before this move, which would make a caret look like a selection.
    head = text.size();
    anchor = collapsed ? text.size() : 0;
  }
  const base::SecretText f = filter_field_text(secure, line_mode, t);
  replace_selection(f);
  return {};
}

void EditBuffer::insert_typed(std::string_view t) {
  const base::SecretText f = filter_field_text(secure, line_mode, t);
  // Text that filters down to nothing leaves the selection alone here, whereas insert_text still
  // replaces it.
  if (f.empty()) return;
  const auto [start, end] = selection_range();
  replace_range(start, end, f, holds_line_break(f) ? StepKind::InsertBreak : StepKind::Insert);
}

EditOutcome EditBuffer::paste(std::string_view html, std::string_view plain, bool keep_pills) {
  if (secure || is_blank(html)) return insert_text(plain);
  EditBuffer parsed = parse_pasted_html(html);
  if (!keep_pills) std::erase_if(parsed.styles, is_pill);
  parsed.allowed_styles = allowed_styles;
  parsed.allowed_blocks = allowed_blocks;
  // The limits of this buffer are set on the fragment first, so the test for rich text below
  // judges what remains after them.
  parsed.normalize();
  const std::string_view parsed_text = parsed.text.view();
  // Without a plain version, the text of the parsed HTML stands in for it.
  const std::string_view fallback = plain.empty() ? parsed_text : plain;
  if (!plain.empty() && (parsed_text.empty() || !holds_rich_text(parsed)))
    return insert_text(plain);
  if (!rich) return insert_text(fallback);
  // The blocks are looked up by paragraph number next, so they are brought in order first.
  normalize();
  const bool multi_line = !single_line();
  if (multi_line &&
      block_of(*this, paragraph_of(text, selection_range().first)).kind == BlockKind::CodeBlock)
    return insert_text(fallback);
  seal_history();
  // Taken before the first change and recorded after the last, so that the step covers splice,
  // styles and normalizing together.
  std::optional<EditSnapshot> snap = command_snapshot(*this);
  if (multi_line)
    paste_paragraphs(parsed);
  else
    paste_flattened(parsed);
  typing_styles.reset();
  if (multi_line)
    normalize();
  else
    normalize_styles();
  record_edit(std::move(snap), StepKind::Standalone);
  return {};
}

void EditBuffer::paste_paragraphs(const EditBuffer& parsed) {
  const auto [d, e] = selection_range();
  // The selection goes first, so that the target paragraph and its range are read from the text
  // that remains.
  if (d < e) splice(d, e, {}, {}, std::nullopt, false);
  const std::uint64_t o = paragraph_of(text, d);
  const auto [ps, pe] = line_range(o);
  // Read before the splice, which brings in new paragraphs.
  const bool plain_target = block_of(*this, o).kind == BlockKind::PlainBlock;
  splice(d, d, parsed.text.view(), {}, std::nullopt, false);
  const std::uint64_t k = parsed.blocks.size();
  if (k > 1) {
    // The first pasted block sets the kind of the target only when that is plain and the caret is
    // at its start or it is empty. Elsewhere the paragraph keeps its own kind.
    if (plain_target && (d == ps || ps >= pe)) blocks[o] = parsed.blocks[0];
    // With o = 2 and k = 3, parsed blocks 1 and 2 go to paragraphs 3 and 4.
    for (std::uint64_t l = 1; l < k && o + l < blocks.size(); ++l)
      blocks[o + l] = parsed.blocks[l];
    for (const std::uint32_t q : parsed.soft_breaks) {
      if (o + q != 0) soft_breaks.push_back(static_cast<std::uint32_t>(o + q));
    }
  } else if (k == 1 && plain_target && ps >= pe && parsed.blocks[0].kind != BlockKind::PlainBlock) {
    // A single pasted paragraph passes on its kind only to an empty plain one; in a filled line it
    // arrives as text with styles.
    blocks[o] = parsed.blocks[0];
  }
  for (const EditSpan& span : parsed.styles)
    styles.push_back(EditSpan{span.kind, span.text, span.start + d, span.end + d});
}

void EditBuffer::paste_flattened(const EditBuffer& parsed) {
  const auto [d, e] = selection_range();
  const std::string_view from = parsed.text.view();
  // Where each character of the parsed text starts in the flat one.
  std::vector<std::uint64_t> flat_at(from.size() + 1, 0);
  base::SecretText flat;
  for (std::size_t i = 0; i < from.size();) {
    const base::Utf8Char c = base::decode_utf8(from, i);
    // Only the first byte of a character gets an entry, so spans must start and end on character
    // boundaries.
    flat_at[i] = flat.size();
    if (c.code_point == '\n') {
      // Line feeds at the start or after a space add nothing, so "a", two line feeds and "b"
      // become "a b".
      if (!flat.empty() && flat.view().back() != ' ') flat.append(" ");
    } else if (!dropped_when_flat(c.code_point)) {
      flat.append(from.substr(i, c.length));
    }
    i += c.length;
  }
  // The extra entry serves spans that reach the end of the text.
  flat_at[from.size()] = flat.size();
  splice(d, e, flat.view(), {}, std::nullopt, false);
  for (const EditSpan& span : parsed.styles) {
    const std::uint64_t start = flat_at[std::min<std::uint64_t>(span.start, from.size())] + d;
    const std::uint64_t end = flat_at[std::min<std::uint64_t>(span.end, from.size())] + d;
    // A span whose characters were all dropped has shrunk to nothing and is left out.
    if (start < end) styles.push_back(EditSpan{span.kind, span.text, start, end});
  }
}

}  // namespace tarn
