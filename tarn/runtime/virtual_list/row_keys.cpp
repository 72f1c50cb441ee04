/*
 * Calls the key function once for each row from start up to end, in order, and gathers the
 * results; start at or past end gives an empty vector.
 */
#include "tarn/runtime/virtual_list/row_keys.h"

namespace tarn {

std::vector<std::string> copy_row_keys(std::uint64_t start, std::uint64_t end,
                                       const std::function<std::string(std::uint64_t)>& key) {
  std::vector<std::string> keys;
  for (std::uint64_t row = start; row < end; ++row)
    keys.push_back(key(row));
  return keys;
}

}  // namespace tarn
