#pragma once

// The state tracks of an element outlive its records. Each commit moves
// their clock positions and values from the old record to the new record
// with the same element id, so a rebuild does not restart a running hover
// or press animation; a property whose track went away returns to rest.

#include <cstdint>
#include <span>

#include "base/node_slots.h"
#include "tarn-motion/ids.h"

namespace tarn {

class Scene;
struct RetainedNode;
enum class TrackProperty : std::uint8_t;

namespace commit {

// The typed channel a typed-value track drives.
inline constexpr PropId kStateTrackChannel = 95;

// Whether the element leaves `property` to one of its state tracks.
[[nodiscard]] bool has_state_track(const RetainedNode& node, TrackProperty property);
// Whether the element has any state track.
[[nodiscard]] bool has_state_tracks(const RetainedNode& node);

// The new list's index of each element id.
using NodeIdIndex = base::NodeSlots;

// Urgency 3 restarts every track from time 0.
struct TrackCarry {
  Scene& scene;
  std::uint8_t urgency = 0;
};
void carry_state_tracks(const TrackCarry& carry, std::span<const RetainedNode> old_nodes,
                        std::span<RetainedNode> new_nodes, const NodeIdIndex& new_index);
// The carry from an old list without nodes, which looks nothing up in the
// new list's index.
void restart_state_tracks(const TrackCarry& carry, std::span<RetainedNode> new_nodes);

}  // namespace commit
}  // namespace tarn
