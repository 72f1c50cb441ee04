#pragma once

// Wheel steps between frames: which latch a step belongs to, where it goes,
// and the direct scrolling of the container under the pointer when no
// element takes it. Notched steps glide; pixel steps move at once.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/states/wheel_record.h"

namespace tarn {

struct WheelCx;
struct WheelTargetCx;

// The host's entry for a wheel step with the pointer inside the window;
// true when the step was applied (a zero step of a moving sequence is not).
bool handle_wheel(const WheelCx& in, WheelRecord record, double now);

// Applies one step of latch `latch_id` to the containers: notches glide
// while motion runs, other steps move the offset at once.
void wheel_apply(const WheelCx& in, std::uint32_t latch_id, const WheelRecord& record, double now);

// A vertical step of `delta` points that moves the offset at once.
void wheel_scroll_step(const WheelCx& in, Point p, float delta, double now);

// The vertical container a step of `delta` at `p` scrolls, held across the
// steps of one movement; `latched` when the latch gave it.
struct WheelScrollTarget {
  std::uint64_t node_id = 0;
  bool latched = false;
};
[[nodiscard]] std::optional<WheelScrollTarget> wheel_scroll_target(const WheelTargetCx& in,
                                                                   double now, Point p,
                                                                   float delta);

// The paths of the elements with on_wheel from the one under the point
// outward, ending at the first scroll container.
[[nodiscard]] std::vector<std::string> wheel_chain(const HitCx& cx, Point p);

// The element under the point among those that take pointer input or
// scroll, topmost first, passing over those input cannot reach.
[[nodiscard]] std::optional<std::uint32_t> top_element_at(const HitCx& cx, Point p);

}  // namespace tarn
