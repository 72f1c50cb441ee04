/*
 * Keeps the composition mirror current and converts raw clause data into byte ranges. Clause
 * offsets and attributes count UTF-16 units, so each boundary is measured again in UTF-8.
 */
#include "tarn/runtime/interaction/ime.h"

namespace tarn {
namespace {

// The UTF-8 length of the first `units` UTF-16 units.
std::uint32_t utf8_length(std::u16string_view text, std::uint32_t units) {
  std::uint32_t bytes = 0;
  for (std::uint32_t i = 0; i < units && i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      bytes += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && i + 1 < text.size() &&
               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A surrogate pair is two units but four bytes, so its second half is skipped; a lone half,
      // or a pair cut by `units`, counts three.
      bytes += 4;
      ++i;
    } else {
      bytes += 3;
    }
  }
  return bytes;
}

}  // namespace

void ime_mirror_update(ImeMirror& mirror, const ImeEvent& event) {
  if (const auto* preedit = std::get_if<ime::Preedit>(&event)) {
    if (preedit->text.empty()) {
      mirror.text.clear();
    } else {
      mirror.text = base::SecretText(preedit->text);
    }
    return;
  }
  if (std::holds_alternative<ime::Commit>(event)) mirror.text.clear();
}

std::vector<std::uint32_t> ime_record_words(std::span<const std::uint8_t> bytes,
                                            std::size_t record_size) {
  std::vector<std::uint32_t> words;
  if (record_size < 4) return words;
  // `at` never passes the size, so the subtraction cannot wrap: 10 bytes in records of 4 give
  // words at 0 and 4, then stop.
  for (std::size_t at = 0; bytes.size() - at >= record_size; at += record_size) {
    words.push_back(std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                    std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24);
  }
  return words;
}

std::vector<ImeClause> ime_clause_ranges(std::u16string_view text,
                                         std::span<const std::uint32_t> clauses,
                                         std::span<const std::uint8_t> attributes) {
  std::vector<ImeClause> out;
  for (std::size_t i = 0; i + 1 < clauses.size(); ++i) {
    const std::uint32_t p = clauses[i];
    const std::uint32_t q = clauses[i + 1];
    // Empty, reversed or overlong clauses are dropped, and later ones are still read. For "éa"
    // with boundaries 0, 1, 2, the ranges are 0 to 2 and 2 to 3.
    if (!(p < q && q <= text.size())) continue;
    const bool target = p < attributes.size() && (attributes[p] == 1 || attributes[p] == 3);
    out.push_back(ImeClause{utf8_length(text, p), utf8_length(text, q), target});
  }
  return out;
}

}  // namespace tarn
