#pragma once

#include <optional>
#include <vector>

#include "platform/flexgrid/layout.h"

namespace tarn {

struct LayoutNode;

// The requests a node's cache holds answers to, one per entry, each with
// the very keys of its entry: the size-only ones first and the final
// layout's last. None when the cache may have given answers it no longer
// holds (an entry was ever reused for another request) or when an entry's
// keys name no request.
[[nodiscard]] std::optional<std::vector<flexgrid::LayoutRequest>> cached_requests(
    const LayoutNode& node);

}  // namespace tarn
