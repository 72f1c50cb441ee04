#pragma once

// The per-frame update of every scroll container's offsets: maxima from the
// laid-out tree, the motions advanced, offsets clamped, stick-to-end
// containers held at their end.

#include <cstdint>

namespace tarn {

struct MotionState;
struct ScrollCx;
struct ScrollState;
struct WheelRecord;
struct WindowMetrics;

// True while a motion needs another frame. The frame step calls it with
// its time step and `primary`; layout and paint again with its own.
bool scroll_offsets_step(const ScrollCx& cx, float dt, bool primary);

// The vertical maximum offset before clamping: negative when the content
// is shorter than the container.
[[nodiscard]] double scroll_y_max(const ScrollCx& cx, std::uint32_t index);
// The same across: how far the children reach past the right edge.
[[nodiscard]] double scroll_x_max(const ScrollCx& cx, std::uint32_t index);

// Advances a vertical spring; true while it moves.
bool scroll_spring_step(ScrollState& state, float dt);

// Points per unit of a wheel delta: three lines of 33.3 points a notch
// vertically, a character's worth horizontally; 0 for pixel deltas, which
// the host takes as they are.
[[nodiscard]] float wheel_step_points(const WheelRecord& delta, bool horizontal);

// Device pixels per point.
[[nodiscard]] double scroll_device_scale(const WindowMetrics& metrics);

// Whether motion the runtime shows must land at once.
[[nodiscard]] bool settle_at_once(const MotionState& motion);

}  // namespace tarn
