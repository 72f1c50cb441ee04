#pragma once

// A finger on scrollable content captures the container under it: the
// content follows the finger one to one, with a rubber band past the ends,
// and coasts when the finger lifts, springing back from past an end. The
// touch machine decides; these operations carry its effects out on the
// containers' scroll states.

#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

class ScrollTable;
struct PointerState;
struct RetainedNode;
struct TouchAction;
struct TouchArbiter;

struct CaptureCx {
  ScrollTable& states;
  const std::vector<RetainedNode>& nodes;
  TouchArbiter& machine;
  // Its held press is given up once the content under it moves.
  PointerState& pointer;
};

// Applies the effects in order. None when no effect answered for the
// caller's axis (its own motion then runs), false when the capture holds
// the axis or it came to rest, true while it coasts or lies past an end.
// Effects on a node without a scroll state are skipped.
std::optional<bool> apply_capture_effects(const CaptureCx& cx,
                                          const std::vector<TouchAction>& effects);

// The offsets step's question for one axis of one container: the machine
// takes the frame and answers as `apply_capture_effects` does.
std::optional<bool> capture_frame(const CaptureCx& cx, std::uint64_t node_id, double maximum,
                                  float dt, bool horizontal);

}  // namespace tarn
