#include "tarn/runtime/paint/content/spell_results.h"

namespace tarn {

std::vector<ByteSpan> spell_results_for(const PaintCx&, std::uint64_t) {
  return {};
}

}  // namespace tarn
