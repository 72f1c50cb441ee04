/*
 * Turns borrowed views and callback results into strings the caller owns, keeping their order; an
 * empty or reversed row range yields an empty vector.
 */
#include "tarn/runtime/texts/text_copies.h"

namespace tarn {

void copy_texts(std::span<const std::string_view> texts, std::vector<std::string>& out) {
  out.insert(out.end(), texts.begin(), texts.end());
}

std::vector<std::string> copy_row_keys(std::uint64_t start, std::uint64_t end,
                                       const std::function<std::string(std::uint64_t)>& key) {
  std::vector<std::string> keys;
  for (std::uint64_t row = start; row < end; ++row)
    keys.push_back(key(row));
  return keys;
}

}  // namespace tarn
