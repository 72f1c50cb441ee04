#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarn {

class Runtime;

// Steps `at` on through the nodes before `end` to the next scroll container
// whose content anchoring may hold in place, and answers the key of its
// anchor child: its first child that shows in the container's view.
// Containers without one are passed over; none at the end.
[[nodiscard]] std::optional<std::string> next_anchor_key(const Runtime& rt, std::uint32_t& at,
                                                         std::uint32_t end);

}  // namespace tarn
