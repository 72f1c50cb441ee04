#pragma once

// Keys that scroll: Up, Down and Space on a focused scroll container, and
// Home, End, Page Up and Page Down on the container around the focus (or
// the first one).

#include <cstdint>
#include <optional>

#include "tarn/runtime/input/key_route.h"

namespace tarn {

struct CommitRecord;
struct HitCx;
struct RetainedTree;
struct ScrollServices;

// Whether the node scrolls now: a scroll container, not leaving, enabled,
// inside the open modal, with more than half a point to scroll.
[[nodiscard]] bool node_scrollable(const HitCx& hit, const ScrollServices& scroll,
                                   std::uint32_t index);

// Space scrolls the focused container only when it has no press of its own.
[[nodiscard]] bool space_scrolls(const HitCx& hit, const ScrollServices& scroll,
                                 std::uint32_t index);

// What a key asks of a container's vertical offset, given the offset, its
// maximum and the page (0.9 of the viewport).
using PageTarget = double (*)(double offset, double maximum, double page);

// Moves the container to the target, clamped to its range; false when the
// container has no scroll state.
bool page_to(const RetainedTree& tree, double now, ScrollServices& scroll, CommitRecord& commit,
             std::uint32_t container, PageTarget target);

// The scroll and page keys of the routing's last stages; true when a
// container scrolled.
bool scroll_keys(KeyRoute& route, std::optional<std::uint32_t> focused);

}  // namespace tarn
