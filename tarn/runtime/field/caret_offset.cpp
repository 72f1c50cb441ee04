/*
 * Works out the caret's byte offset in the displayed text, from the composition if there is one
 * and otherwise from the buffer's head, and caps it at the text's length.
 */
#include "tarn/runtime/field/caret_offset.h"

#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

std::uint64_t plain_caret(const EditBuffer& buffer) {
  return buffer.text_to_display_offset(buffer.head);
}

std::uint64_t composing_caret(const EditBuffer& buffer, std::string_view displayed) {
  const Composition& composition = *buffer.composition;
  const std::uint64_t length = composition.text.size();
  // The end of the composition's cursor range is the caret, capped at the composed text; without a
  // cursor it stands at the end.
  const std::uint64_t inside =
      composition.cursor ? std::min<std::uint64_t>(composition.cursor->second, length) : length;
  return composition_start(buffer, displayed) + inside;
}

}  // namespace

std::uint64_t composition_start(const EditBuffer& buffer, std::string_view displayed) {
  // The smaller of the two is the start whichever way the selection was made. An offset of 8
  // inside a character that begins at 6 moves back to 6.
  std::uint64_t start = std::min(buffer.anchor, buffer.head);
  if (start > displayed.size()) return displayed.size();
  while (!base::is_utf8_boundary(displayed, start))
    --start;
  return start;
}

std::uint64_t caret_display_offset(const EditBuffer& buffer, std::string_view displayed) {
  const std::uint64_t offset =
      buffer.composition ? composing_caret(buffer, displayed) : plain_caret(buffer);
  return std::min<std::uint64_t>(offset, displayed.size());
}

}  // namespace tarn
