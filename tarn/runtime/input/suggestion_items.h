#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tarn/el/menu_item.h"

namespace tarn {

// A spelling suggestion as a context menu entry.
struct SuggestionItem {
  std::string id;
  menu_item::Suggestion item;
};

// One item per suggestion, numbered from `first`.
[[nodiscard]] std::vector<SuggestionItem> suggestion_menu_items(
    std::span<const std::string> suggestions, std::uint64_t first);

}  // namespace tarn
