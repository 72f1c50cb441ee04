#pragma once

// Holding what the user reads in place while content above it changes:
// before the view is built again, the element each anchoring container
// shows first (and each element a handler named) is recorded with its
// distance from its container's top as last painted; after the paint the
// offsets move it back there (`settle_scroll`).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

class VirtualListTable;
struct ScrollCx;

// The element a container anchors on, by the last paint: its first child
// in view, not sticky and not leaving, or, when that child starts more than
// half a point above the view and its own first child follows it, the same
// search among its children. None for a virtual list, through one, or when
// nothing shows.
[[nodiscard]] std::optional<std::uint32_t> anchor_candidate(const ScrollCx& cx,
                                                            const VirtualListTable& lists,
                                                            std::uint32_t container);

// Records the anchors, then empties `requests` (the keys handlers asked to
// keep in place). Containers that anchor by themselves take part when they
// rest scrolled and hold no anchor yet; keys without an element, or whose
// element scrolls with no container, are passed over.
void capture_scroll_anchors(const ScrollCx& cx, const VirtualListTable& lists,
                            std::vector<std::string>& requests);

}  // namespace tarn
