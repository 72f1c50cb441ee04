#pragma once

// The flight step of the motion glue. A handler asks an element to fly in:
// a text flight names an element about to appear and the window point its
// text comes from; an element flight names an element and the window
// rectangle it leaves. The requests wait in the motion state until the
// next commit finds their elements in the new tree and starts each travel.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarn-core/shape.h"

namespace tarn {

struct HandlerCx;
struct MotionState;
struct RetainedNode;

// Takes the context's flight requests, text flights first, in order.
void start_requested_flights(MotionState& motion, HandlerCx& cx);

// Whether requests wait for the next commit.
[[nodiscard]] bool flights_waiting(const MotionState& motion);

// What a commit hands the flights.
struct FlightCommit {
  std::span<const RetainedNode> nodes;  // the new tree
  // One byte per node: set where the node has just appeared (it had no
  // scene node before this commit, or only a leaving one).
  std::span<const std::uint8_t> appeared;
  // Where the first shaped text of a node's subtree starts, from the
  // node's own top left, points.
  std::function<Point(std::uint32_t)> text_offset;
  // How far the content around a node is drawn from where it is laid out
  // (a scrolled container's content, up by its offset), points.
  std::function<Point(std::uint32_t)> displacement;
  // This commit moves nothing: it is instant, motion is off or the input
  // was urgent. Every request waiting is dropped.
  bool still = false;
};

// Starts the travels the waiting requests ask for; a request whose element
// is not in the new tree, or whose text target did not just appear, is
// dropped.
void start_commit_flights(MotionState& motion, const FlightCommit& commit);

// What a commit hands the matched flights: elements that declare a matched
// id the last commit's tree declared on another node fly from where that
// node was drawn.
struct MatchedCommit {
  std::span<const RetainedNode> old_nodes;  // the last commit's tree
  std::span<const RetainedNode> nodes;      // the new tree
  // The old tree's index of a node id, when it holds the id.
  std::function<std::optional<std::uint32_t>(std::uint64_t)> old_index;
  // Whether the new tree holds a node id.
  std::function<bool(std::uint64_t)> in_new_tree;
  // How far a container's content is drawn from its laid-out place, by the
  // container's node id; none for a node that moves no content.
  std::function<std::optional<Point>(std::uint64_t)> content_shift;
  // Where a duplicated id is told, when the runtime keeps diagnostics.
  std::vector<std::string>* diagnostics = nullptr;
  // Instant, motion off or urgent: the ids are stored, nothing flies.
  bool still = false;
};

// The matched declarations of the new tree in tree order, each id once (a
// later declaration wins, told in the diagnostics), become the motion
// state's id list; each old id whose element now lives on another node
// flies that node from the old one.
void start_matched_flights(MotionState& motion, const MatchedCommit& commit);

// Flights whose travel has ended leave the registry, so the element is
// drawn in its place again; once per frame, after the scene's step.
void end_arrived_flights(MotionState& motion);

}  // namespace tarn
