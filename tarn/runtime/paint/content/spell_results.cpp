/*
 * Fetches the spelling ranges found for a text and narrows them to the 32-bit spans that text
 * painting uses.
 */
#include "tarn/runtime/paint/content/spell_results.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "tarn-spell/spelling_service.h"
#include "tarn/runtime/paint/paint_cx.h"

namespace tarn {

std::vector<ByteSpan> spell_results_for(const PaintCx& px, std::string_view text) {
  const SpellingRanges found =
      spelling_ranges(text, px.spell_wake != nullptr ? *px.spell_wake : nullptr);
  // Field texts past 4 GiB have no marks beyond it.
  constexpr std::size_t kMost = std::numeric_limits<std::uint32_t>::max();
  std::vector<ByteSpan> spans;
  spans.reserve(found->size());
  for (const SpellingRange& r : *found) {
    // The first range that ends past the 32-bit limit stops the loop, so no end offset is cut
    // short by the casts below.
    if (r.end > kMost) break;
    spans.push_back({static_cast<std::uint32_t>(r.start), static_cast<std::uint32_t>(r.end)});
  }
  return spans;
}

}  // namespace tarn
