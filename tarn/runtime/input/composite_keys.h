#pragma once

// Keys that move within a widget rather than between widgets: the steps of
// a slider, and arrows, Home, End, page keys and typed search among the
// items of a composite (menu, list box, list, tree, grid).

#include <cstdint>
#include <span>
#include <vector>

#include "tarn/runtime/input/key_route.h"

namespace tarn {

// Arrows, Page Up and Page Down step the focused element's slider; Home
// and End jump to its ends. True when consumed.
bool slider_keys(KeyRoute& route, std::uint32_t focused);

// Arrows, Home, End, page keys and typed text among the items of the
// focused element's composite. An element that is no item of its
// composite leaves the keys to others. True when consumed.
bool composite_keys(KeyRoute& route, std::uint32_t focused);

// The item a page key moves to from `position` among `items`: as many as
// fit in the viewport of their scroll container, at least one.
[[nodiscard]] std::size_t page_item_target(const std::vector<RetainedNode>& nodes,
                                           std::span<const std::uint32_t> items,
                                           std::size_t position, bool down);

}  // namespace tarn
