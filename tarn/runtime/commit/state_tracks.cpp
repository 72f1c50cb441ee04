/*
 * Pairs each old node that has tracks with the new node of the same id, through the new list's
 * index, and copies clock, start and value between tracks that match. Properties the old node
 * tracked and the new one does not are then reset in the scene. Tracks live in the node's shared
 * semantics record, so reads go straight to it and writes copy it first.
 */
#include "tarn/runtime/commit/state_tracks.h"

#include <algorithm>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {
namespace {

std::span<const StateTrack> tracks_of(const RetainedNode& node) {
  if (!node.semantics) return {};
  return (*node.semantics)->state_tracks;
}

// The node's own tracks for writing, its shared record copied first.
std::vector<StateTrack>& tracks_mut(RetainedNode& node) {
  // Needs `semantics` to be set: callers test `tracks_of` for empty first, which also spares
  // trackless nodes the copy.
  return node.semantics->make_mut().state_tracks;
}

void restart_all(std::span<RetainedNode> nodes) {
  for (RetainedNode& node : nodes) {
    if (tracks_of(node).empty()) continue;
    for (StateTrack& track : tracks_mut(node))
      track.times = {0.0, 0.0};
  }
}

void take_over(std::span<const StateTrack> old_tracks, RetainedNode& node, bool restart) {
  if (tracks_of(node).empty()) return;
  for (StateTrack& track : tracks_mut(node)) {
    const auto found = std::ranges::find_if(old_tracks, [&](const StateTrack& old) {
      return old.property == track.property && old.key == track.key;
    });
    // A track with a new property or key keeps the start and value it was built with.
    if (found == old_tracks.end()) continue;
    // A restart zeroes only the clock; start and value still carry over.
    track.times = restart ? std::array<double, 2>{0.0, 0.0} : found->times;
    track.start = found->start;
    track.value = found->value;
  }
}

// A property that no track drives any more goes back to where the element
// rests without one.
void return_to_rest(Scene& scene, NodeId id, TrackProperty property) {
  switch (property) {
    case TrackProperty::Offset:
      scene.set_vec2(id, prop::kOffset, ValueKind::Geometry, 0.0f, 0.0f);
      break;
    case TrackProperty::Scale:
      scene.set_scalar(id, prop::kScale, ValueKind::Scale, 1.0f);
      break;
    case TrackProperty::Typed: {
      MotionStore& store = scene.store();
      const std::uint32_t track = store.find(id, kStateTrackChannel);
      // Without a track on the channel there is nothing to unlink or release.
      if (track == kNone) break;
      store.unlink_owner(id, track);
      store.release_lanes(track);
      break;
    }
    default:
      break;
  }
}

void rest_dropped(Scene& scene, std::span<const StateTrack> old_tracks, const RetainedNode& node) {
  for (const StateTrack& old : old_tracks)
    if (!has_state_track(node, old.property)) return_to_rest(scene, node.node_id, old.property);
}

}  // namespace

bool has_state_track(const RetainedNode& node, TrackProperty property) {
  return std::ranges::any_of(tracks_of(node),
                             [&](const StateTrack& t) { return t.property == property; });
}

bool has_state_tracks(const RetainedNode& node) {
  return !tracks_of(node).empty();
}

void carry_state_tracks(const TrackCarry& carry, std::span<const RetainedNode> old_nodes,
                        std::span<RetainedNode> new_nodes, const NodeIdIndex& new_index) {
  // Covers new nodes without an old counterpart, which the loop below never reaches.
  restart_state_tracks(carry, new_nodes);
  const bool restart = carry.urgency == 3;
  for (const RetainedNode& old : old_nodes) {
    const std::span<const StateTrack> old_tracks = tracks_of(old);
    if (old_tracks.empty()) continue;
    const std::uint32_t found = new_index.find(old.node_id);
    if (found == kNone) continue;
    RetainedNode& node = new_nodes[found];
    take_over(old_tracks, node, restart);
    rest_dropped(carry.scene, old_tracks, node);
  }
}

void restart_state_tracks(const TrackCarry& carry, std::span<RetainedNode> new_nodes) {
  if (carry.urgency == 3) restart_all(new_nodes);
}

}  // namespace tarn::commit
