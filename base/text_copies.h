#pragma once

// Owned copies of borrowed texts, and records whose texts are let go.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// Owned copies of the texts, appended in order.
void copy_texts(std::span<const std::string_view> texts, std::vector<std::string>& out);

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

}  // namespace base
