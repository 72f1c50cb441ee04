#include "tarn/runtime/paint/content/scaled_texts.h"

#include <unordered_map>

namespace tarn {

// A text last drawn scaled two passes ago drew from masks in the pass
// between, whose lists the next pass may copy.
void begin_scaled_texts_pass(ScaledTexts& texts) {
  ++texts.pass;
  if (texts.last_scaled.empty()) return;
  std::erase_if(texts.last_scaled,
                [&](const auto& entry) { return entry.second + 2 < texts.pass; });
}

bool draws_scaled_text(ScaledTexts& texts, std::uint64_t node_id, bool scaling) {
  if (scaling) {
    texts.last_scaled.insert_or_assign(node_id, texts.pass);
    return true;
  }
  if (texts.last_scaled.empty()) return false;
  const auto it = texts.last_scaled.find(node_id);
  return it != texts.last_scaled.end() && it->second + 1 >= texts.pass;
}

bool scaled_text_settles(const ScaledTexts& texts, std::uint64_t node_id) {
  return !texts.last_scaled.empty() && texts.last_scaled.contains(node_id);
}

}  // namespace tarn
