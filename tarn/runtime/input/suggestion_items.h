#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tarn/el/menu_item.h"

namespace tarn {

// What a suggestion's menu id starts with; its number follows.
inline constexpr std::string_view kSuggestionPrefix = "suggestion-";

// A spelling suggestion as a context menu entry.
struct SuggestionItem {
  std::string id;
  menu_item::Suggestion item;
};

// One item per suggestion, numbered from `first`.
[[nodiscard]] std::vector<SuggestionItem> suggestion_menu_items(
    std::span<const std::string> suggestions, std::uint64_t first);

}  // namespace tarn
