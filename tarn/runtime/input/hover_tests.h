#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/rc.h"
#include "tarn/el/records.h"

// The hit and hover tests the hover and focus machines run per element.
namespace tarn {

struct HitCx;
struct HoverTestCx;
class Scene;

// The node's hover style when it takes the pointer at (x, y): it is hit,
// or, while focus is shown, the focused element is the node or inside it.
// None for a node that is leaving, detached or outside an active modal
// scope.
[[nodiscard]] std::optional<base::Rc<HoverStyle>> hover_entry_at(const HoverTestCx& in,
                                                                 std::uint32_t index, float x,
                                                                 float y);
// Whether a node that tracks hover is under the pointer at (x, y).
[[nodiscard]] bool hover_tracked_hit(const HitCx& hit, std::uint32_t index, float x, float y);
// The first owner whose presence is still entering or leaving.
[[nodiscard]] std::optional<std::uint64_t> first_in_motion(std::span<const std::uint64_t> owners,
                                                           const Scene& scene);

}  // namespace tarn
