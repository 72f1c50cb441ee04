#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

// The ids whose matching flag byte is 1.
[[nodiscard]] std::vector<std::uint32_t> flagged_ids(std::span<const std::uint32_t> ids,
                                                     std::span<const std::uint8_t> flags);

}  // namespace tarn
