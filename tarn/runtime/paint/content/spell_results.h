#pragma once

#include <string_view>
#include <vector>

#include "tarn-text/style/text_style.h"

namespace tarn {

struct PaintCx;

// The misspelled ranges known for a text a field draws; words not checked
// yet go to the spelling worker, which wakes the window when one is
// misspelled.
[[nodiscard]] std::vector<ByteSpan> spell_results_for(const PaintCx& px, std::string_view text);

}  // namespace tarn
