#pragma once

// The session between a selection drag held past a scroll container's edge
// and the container's own scrolling: when a step is due, how far it goes,
// when it waits for the next frame, stops at the end of the content or
// starts again. Pure: it reads and writes only its session.

#include <cstdint>
#include <variant>
#include <vector>

namespace tarn {

// What the drag asks of the container under the pointer.
struct EdgeScrollRequest {
  bool found = false;  // a container to scroll was found
  std::uint64_t node_id = 0;
  // How far the container can still scroll in the request's direction.
  double room = 0.0;
  double offset = 0.0;
  double maximum = 0.0;
  // Points a second, positive towards larger offsets.
  float speed = 0.0f;
  double now = 0.0;  // runtime clock seconds
};

namespace edge_scroll {
struct Idle {
  std::uint64_t node_id = 0;
  double maximum = 0.0;
};
struct Armed {
  std::uint32_t tick_id = 0;
  std::uint64_t node_id = 0;
  double t0 = 0.0;   // the last step, or the arming
  double due = 0.0;  // the earliest next step
  bool moved = false;
  double last_offset = 0.0;
};
struct Stepped {
  std::uint64_t node_id = 0;
  double step_time = 0.0;
  double maximum = 0.0;
  bool more = false;
  std::uint32_t next_tick_id = 0;
  bool moved = false;
  double offset = 0.0;
};
struct Blocked {
  std::uint64_t node_id = 0;
  double maximum = 0.0;
};
}  // namespace edge_scroll

using EdgeScrollPhase =
    std::variant<edge_scroll::Idle, edge_scroll::Armed, edge_scroll::Stepped, edge_scroll::Blocked>;

struct EdgeScrollSession {
  EdgeScrollPhase phase;
  // Counts armings; every phase keeps it.
  std::uint32_t serial = 0;
};

namespace edge_scroll {
// An armed session's time came.
struct Tick {
  EdgeScrollRequest request;
  std::uint32_t tick_id = 0;
};
// The pointer moved.
struct Request {
  EdgeScrollRequest request;
};
// The last step's effects were applied.
struct StepApplied {};
// A frame passed while blocked.
struct Recheck {
  EdgeScrollRequest request;
};
// A selection command other than tracking began.
struct Reset {};

struct ScrollBy {
  std::uint64_t node_id = 0;
  double delta = 0.0;

  friend bool operator==(const ScrollBy&, const ScrollBy&) = default;
};
// Extend the selection to the last pointer position.
struct ExtendSelection {
  friend bool operator==(const ExtendSelection&, const ExtendSelection&) = default;
};
// Run a frame at this runtime clock time.
struct WakeAt {
  double time = 0.0;

  friend bool operator==(const WakeAt&, const WakeAt&) = default;
};
}  // namespace edge_scroll

using EdgeScrollEvent =
    std::variant<edge_scroll::Tick, edge_scroll::Request, edge_scroll::StepApplied,
                 edge_scroll::Recheck, edge_scroll::Reset>;
using EdgeScrollEffect =
    std::variant<edge_scroll::ScrollBy, edge_scroll::ExtendSelection, edge_scroll::WakeAt>;

// The effects in the order the caller applies them.
[[nodiscard]] std::vector<EdgeScrollEffect> edge_scroll_step(EdgeScrollSession& session,
                                                             const EdgeScrollEvent& event);

}  // namespace tarn
