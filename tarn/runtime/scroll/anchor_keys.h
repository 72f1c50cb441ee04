#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarn {

struct PaintedRecord;
struct RetainedTree;
struct ScrollServices;

// Steps `at` on through the nodes before `end` to the next scroll container
// whose content anchoring may hold in place, and answers the key of its
// anchor child: its first child that shows in the container's view.
// Containers without one are passed over; none at the end.
[[nodiscard]] std::optional<std::string> next_anchor_key(const RetainedTree& tree,
                                                         const ScrollServices& scroll,
                                                         std::span<const PaintedRecord> painted,
                                                         std::uint32_t& at, std::uint32_t end);

}  // namespace tarn
