/*
 * Keeps a copy of the composition text in step with input method events, and separately reads the
 * leading word of fixed-size records.
 */
#include "tarn/runtime/input/ime.h"

namespace tarn {

void ime_mirror_update(ImeMirror& mirror, const ImeEvent& event) {
  if (const auto* preedit = std::get_if<ime::Preedit>(&event)) {
    if (preedit->text.empty()) {
      mirror.text.reset();
    } else {
      mirror.text = base::SecretText(preedit->text);
    }
    return;
  }
  // Select ranges, Enabled and Disabled leave the text as it stands.
  if (std::holds_alternative<ime::Commit>(event)) mirror.text.reset();
}

std::vector<std::uint32_t> ime_record_words(std::span<const std::uint8_t> bytes,
                                            std::size_t record_size) {
  std::vector<std::uint32_t> words;
  if (record_size < 4) return words;
  // Ten bytes in records of 4 give words at 0 and 4; the 2 bytes left end the loop.
  for (std::size_t at = 0; bytes.size() - at >= record_size; at += record_size) {
    words.push_back(std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
                    std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24);
  }
  return words;
}

}  // namespace tarn
