#pragma once

#include <cstdint>
#include <optional>

namespace tarn {

struct HitCx;
struct ScrollServices;

// The innermost container from `start` outward that input may scroll
// along the axis: reachable, scrolling that way, with a scroll state whose
// content does not fit along it. Its node index.
[[nodiscard]] std::optional<std::uint32_t> scrollable_ancestor(const HitCx& hit,
                                                               const ScrollServices& scroll,
                                                               std::optional<std::uint32_t> start,
                                                               bool horizontal);

}  // namespace tarn
