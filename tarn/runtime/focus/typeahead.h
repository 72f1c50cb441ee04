#pragma once

// Typing inside a focus group's items moves focus to the item whose label
// begins with what was typed: keys typed within a second add up to a word,
// and one letter typed again and again steps through the items beginning
// with it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarn {

struct FocusState;
struct RetainedNode;

// How long the typed word lasts between keys, in seconds.
inline constexpr double kTypeaheadResetSeconds = 1.0;

// The roles whose items take typed search.
[[nodiscard]] bool takes_typeahead(std::string_view role);

void typeahead_clear(FocusState& focus);

// Adds the key's text to the typed word at the clock time (seconds) and
// answers the position among `items` (node indices in order) of the item
// to focus; `current` is the position of the focused item.
std::optional<std::uint32_t> typeahead_find(FocusState& focus, std::span<const RetainedNode> nodes,
                                            std::span<const std::uint32_t> items,
                                            std::uint32_t current, std::string_view text,
                                            double clock);

}  // namespace tarn
