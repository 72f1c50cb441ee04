#include "tarn/runtime/field/caret_offset.h"

#include <algorithm>

#include "base/utf8.h"
#include "tarn-edit/edit_buffer.h"

namespace tarn {
namespace {

constexpr std::uint64_t kBulletBytes = 3;
constexpr std::uint64_t kFixedMaskBytes = 12 * kBulletBytes;

std::uint64_t character_count(std::string_view text) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += base::decode_utf8(text, i).length)
    ++n;
  return n;
}

std::uint64_t plain_caret(const EditBuffer& buffer) {
  const std::uint64_t head = std::min<std::uint64_t>(buffer.selection.caret, buffer.text.size());
  if (!buffer.secure || buffer.revealed) return head;
  if (buffer.mask == SecureMask::Fixed) return buffer.text.empty() ? 0 : kFixedMaskBytes;
  return kBulletBytes * character_count(std::string_view(buffer.text).substr(0, head));
}

std::uint64_t composing_caret(const EditBuffer& buffer, std::string_view displayed) {
  const Composition& composition = *buffer.composition;
  const std::uint64_t length = composition.text.size();
  const std::uint64_t inside =
      composition.cursor ? std::min<std::uint64_t>(*composition.cursor, length) : length;
  return composition_start(buffer, displayed) + inside;
}

}  // namespace

std::uint64_t composition_start(const EditBuffer& buffer, std::string_view displayed) {
  std::uint64_t start = std::min(buffer.selection.anchor, buffer.selection.caret);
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
