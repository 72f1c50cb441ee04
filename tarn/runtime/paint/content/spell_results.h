#pragma once

#include <cstdint>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

struct PaintCx;

// The misspelled ranges the spell checker found in a text, by the hash of
// the text. Until spell checking lands, it has found none.
[[nodiscard]] std::vector<ByteSpan> spell_results_for(const PaintCx& px, std::uint64_t text_hash);

}  // namespace tarn
