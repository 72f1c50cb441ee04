#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarn {

// Owned copies of the keys of the rows [start, end), in row order.
[[nodiscard]] std::vector<std::string> copy_row_keys(
    std::uint64_t start, std::uint64_t end, const std::function<std::string(std::uint64_t)>& key);

}  // namespace tarn
