/*
 * Pairs ids and flags by index, ignoring the longer span's tail; a flag of 2 does not select its
 * id.
 */
#include "tarn/runtime/tooling/flagged_ids.h"

namespace tarn {

std::vector<std::uint32_t> flagged_ids(std::span<const std::uint32_t> ids,
                                       std::span<const std::uint8_t> flags) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < ids.size() && i < flags.size(); ++i)
    if (flags[i] == 1) out.push_back(ids[i]);
  return out;
}

}  // namespace tarn
