#include "tarn/runtime/motion/flight_start.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/states/handler_cx.h"

namespace tarn {
namespace {

// A flight takes the commit's own spring: 0.4 s without bounce.
constexpr float kFlightDuration = 0.4f;

// A waiting text flight keeps its window point in the declaration's value.
std::uint64_t packed_point(float x, float y) {
  return std::uint64_t{std::bit_cast<std::uint32_t>(x)} |
         (std::uint64_t{std::bit_cast<std::uint32_t>(y)} << 32);
}

Point unpacked_point(std::uint64_t v) {
  return {std::bit_cast<float>(static_cast<std::uint32_t>(v)),
          std::bit_cast<float>(static_cast<std::uint32_t>(v >> 32))};
}

bool finite(const FlightRequest& r, std::size_t count) {
  return std::all_of(r.values.begin(), r.values.begin() + static_cast<std::ptrdiff_t>(count),
                     [](float v) { return std::isfinite(v); });
}

LayoutMotion flight_motion() {
  LayoutMotion m;
  m.horizontal = MotionRequest::spring(kFlightDuration, 0.0f);
  m.vertical = m.horizontal;
  return m;
}

// The first node of the new tree the key path names.
std::optional<std::uint32_t> node_at(std::span<const RetainedNode> nodes, std::string_view key) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const std::optional<std::string_view> own =
        nodes[i].key ? std::optional<std::string_view>(*nodes[i].key) : std::nullopt;
    if (key_path_matches(key, nodes[i].path, own)) return i;
  }
  return std::nullopt;
}

Point laid_size(const RetainedNode& node) {
  return {node.laid_rect[2] - node.laid_rect[0], node.laid_rect[3] - node.laid_rect[1]};
}

// A window point over node i is this far from the layout point beneath.
Point displacement(const FlightCommit& commit, std::uint32_t i) {
  return commit.displacement ? commit.displacement(i) : Point{};
}

// The node travels from `from` (absolute, points) to its place, and the
// registry holds its flight until the travel ends.
void fly(MotionState& motion, const RetainedNode& node, Rect from, std::uint32_t sequence) {
  motion.scene.travel_from(node.node_id, from, flight_motion());
  Flight flight;
  flight.owner = node.node_id;
  flight.start = {from.x, from.y};
  flight.sequence = sequence;
  motion_flight_start(motion.flights, flight_command::Launch{flight});
}

void start_text_flights(MotionState& motion, const FlightCommit& commit) {
  std::vector<FlightDeclaration> waiting;
  for (const FlightRegistryEntry& entry : motion.flights.entries) {
    if (const auto* d = std::get_if<FlightDeclaration>(&entry)) waiting.push_back(*d);
  }
  for (const FlightDeclaration& d : waiting) {
    const std::optional<std::uint32_t> target =
        commit.still ? std::nullopt : node_at(commit.nodes, d.key);
    if (!target || *target >= commit.appeared.size() || commit.appeared[*target] == 0) {
      motion_flight_start(motion.flights, flight_command::Cancel{d.sequence});
      continue;
    }
    const RetainedNode& node = commit.nodes[*target];
    const Point source = unpacked_point(d.value);
    const Point text = commit.text_offset ? commit.text_offset(*target) : Point{};
    const Point shift = displacement(commit, *target);
    const Point size = laid_size(node);
    fly(motion, node,
        Rect{source.x - text.x - shift.x, source.y - text.y - shift.y, size.x, size.y}, d.sequence);
  }
}

void start_element_flights(MotionState& motion, const FlightCommit& commit) {
  for (const FlightRequest& r : std::exchange(motion.element_flights, {})) {
    if (commit.still) continue;
    const std::optional<std::uint32_t> target = node_at(commit.nodes, r.key);
    if (!target) continue;
    const Point shift = displacement(commit, *target);
    const Rect from{r.values[0] - shift.x, r.values[1] - shift.y, r.values[2], r.values[3]};
    fly(motion, commit.nodes[*target], from, ++motion.flights.sequence);
  }
}

}  // namespace

void start_requested_flights(MotionState& motion, HandlerCx& cx) {
  for (FlightRequest& r : std::exchange(cx.text_flight_requests, {})) {
    // A request that names its source text is paint's, which resolves it
    // before this step.
    if (!r.source.empty() || !finite(r, 2)) continue;
    motion_flight_start(
        motion.flights,
        flight_command::Declare{std::move(r.key), packed_point(r.values[0], r.values[1])});
  }
  for (FlightRequest& r : std::exchange(cx.flight_requests, {})) {
    if (finite(r, 4) && r.values[2] >= 0.0f && r.values[3] >= 0.0f)
      motion.element_flights.push_back(std::move(r));
  }
}

bool flights_waiting(const MotionState& motion) {
  return !motion.element_flights.empty() ||
         std::ranges::any_of(motion.flights.entries, [](const FlightRegistryEntry& e) {
           return std::holds_alternative<FlightDeclaration>(e);
         });
}

void start_commit_flights(MotionState& motion, const FlightCommit& commit) {
  start_text_flights(motion, commit);
  start_element_flights(motion, commit);
}

void end_arrived_flights(MotionState& motion) {
  std::erase_if(motion.flights.entries, [&](const FlightRegistryEntry& e) {
    const auto* flight = std::get_if<Flight>(&e);
    if (flight == nullptr) return false;
    const std::uint32_t slot = motion.scene.slot_of(flight->owner);
    return slot == kNone || !motion.scene.node(slot).travelling;
  });
}

}  // namespace tarn
