#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/rc.h"
#include "tarn-motion/ids.h"
#include "tarn-motion/value.h"

namespace tarn {

class Scene;

// A flying element: drawn from its start point towards its laid-out place
// as its travel progresses. Paint samples where the place is each frame.
struct Flight {
  bool sampled = false;
  Vec2 point;              // the laid-out point of the last sample
  double sample_time = 0;  // scene clock seconds
  std::uint64_t sample_key = 0;
  NodeId owner = 0;
  Vec2 start;
  Vec2 velocity;  // of the sampled point, units per second
  Vec2 lead;
  Vec2 lead_window;
  std::uint32_t sequence = 0;
};

struct FlightMarker {
  NodeId owner = 0;
  std::uint32_t sequence = 0;
};

struct FlightDeclaration {
  std::string key;
  std::uint64_t value = 0;
  std::uint32_t sequence = 0;
};

// A node that has flown, and the frame it was laid out at (x, y, width,
// height, absolute points).
struct LandedEntry {
  NodeId node = 0;
  std::array<float, 4> frame{};
};

// A matched id of the last commit and the node that declared it.
struct FlightIdEntry {
  base::Rc<std::string> id;
  NodeId node = 0;
};

using FlightRegistryEntry = std::variant<Flight, FlightMarker, FlightDeclaration>;

struct DeclaredFlight {
  std::uint64_t value = 0;
  std::uint32_t sequence = 0;
};
using FlightDeclarations = std::unordered_map<std::string, DeclaredFlight>;

// Pending flight declarations, flights and owner markers, in order; a new
// entry takes the next sequence, the first being 1.
struct FlightRegistry {
  std::vector<FlightRegistryEntry> entries;
  std::uint32_t sequence = 0;
};

namespace flight_command {
struct Declare {
  std::string key;
  std::uint64_t value = 0;
};
struct Take {};
// The flight answers the declaration with its sequence.
struct Launch {
  Flight flight;
};
struct Cancel {
  std::uint32_t sequence = 0;
};
struct Mark {
  NodeId owner = 0;
  bool flag = false;
};
struct Retain {
  std::span<const NodeId> live;
};
}  // namespace flight_command

using FlightCommand =
    std::variant<flight_command::Declare, flight_command::Take, flight_command::Launch,
                 flight_command::Cancel, flight_command::Mark, flight_command::Retain>;

// The registry's one entry point; Take answers the declarations by key.
std::optional<FlightDeclarations> motion_flight_start(FlightRegistry& registry,
                                                      FlightCommand command);

// Offset x, offset y, drawn velocity x, drawn velocity y.
using FlightOffset = std::array<float, 4>;

[[nodiscard]] FlightOffset flight_offset(const Flight& flight, const Scene& scene);
// Paint's sample of a flying element at its laid-out point: the offset to
// add to where it is drawn.
std::array<float, 2> flight_sample(std::vector<FlightRegistryEntry>& entries, const Scene& scene,
                                   NodeId owner, Vec2 point, std::uint64_t sample_key);
// Where the element is drawn relative to its place, the lead included.
[[nodiscard]] std::array<float, 2> flight_offset_with_lead(const FlightRegistry& registry,
                                                           const Scene& scene, NodeId owner);
// A new target for a flying element: the remaining offset carries on as
// lead. Answers the offset before the change.
FlightOffset flight_retarget(FlightRegistry& registry, const Scene& scene, NodeId owner);

}  // namespace tarn
