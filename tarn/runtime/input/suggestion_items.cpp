/*
 * Pairs each suggestion, in the given order, with an id made of the prefix and a running number:
 * with first 5 the second one becomes "suggestion-6".
 */
#include "tarn/runtime/input/suggestion_items.h"

#include <fmt/format.h>

namespace tarn {

std::vector<SuggestionItem> suggestion_menu_items(std::span<const std::string> suggestions,
                                                  std::uint64_t first) {
  std::vector<SuggestionItem> items;
  items.reserve(suggestions.size());
  for (std::size_t i = 0; i < suggestions.size(); ++i) {
    items.push_back(SuggestionItem{fmt::format("{}{}", kSuggestionPrefix, first + i),
                                   menu_item::Suggestion{suggestions[i]}});
  }
  return items;
}

}  // namespace tarn
