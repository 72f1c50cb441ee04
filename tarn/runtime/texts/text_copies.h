#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

// Owned copies of the texts, appended in order.
void copy_texts(std::span<const std::string_view> texts, std::vector<std::string>& out);

// Owned copies of the keys of the rows [start, end), in row order.
[[nodiscard]] std::vector<std::string> copy_row_keys(
    std::uint64_t start, std::uint64_t end, const std::function<std::string(std::uint64_t)>& key);

// The numbers of (text, numbers) records, the texts freed.
template <class Numbers>
std::vector<Numbers> strip_texts(std::vector<std::pair<std::string, Numbers>>&& records) {
  std::vector<Numbers> numbers;
  numbers.reserve(records.size());
  for (auto& [text, values] : records)
    numbers.push_back(std::move(values));
  records.clear();
  return numbers;
}

}  // namespace tarn
