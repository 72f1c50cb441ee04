#pragma once

// Wheel steps and trackpad gestures go to the element under the pointer or
// one of its ancestors: the step is queued with the chain of elements that
// take it, and the dispatch walks the chain until one does. A wheel
// sequence stays with the element that took its first step; a step no
// element takes scrolls the container under the pointer.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarn-core/shape.h"
#include "tarn/runtime/interaction/gesture_kind.h"
#include "tarn/states/wheel_record.h"

namespace tarn {

class AppHooks;
struct HitCx;
struct WheelCx;
struct HandlerCx;
struct QueuedInput;
namespace input {
struct Gesture;
struct Wheel;
}  // namespace input

enum class WheelAnswer : std::uint8_t { Declined = 0, Taken = 1, NoElement = 2 };
// Hands the step to the element's on_wheel with the point in its own
// coordinates.
WheelAnswer deliver_wheel_to_key(const HitCx& hit, AppHooks& hooks, std::string_view path,
                                 const WheelRecord& record, HandlerCx& cx);

// Dispatch of a queued wheel step: none when no handler ran, else whether
// one took it.
std::optional<bool> dispatch_wheel(const WheelCx& in, AppHooks& hooks, input::Wheel& event,
                                   HandlerCx& cx);

// Queues a gesture for the elements under its point that handle its kind:
// values are (amount, x, y) for magnify and rotate, (x, y, 0) for smart
// magnify, in window units. False when none handles it.
bool queue_gesture(const HitCx& hit, std::vector<QueuedInput>& queue, GestureKind kind,
                   std::array<float, 3> values, std::uint32_t phase);
// Ctrl+wheel: a magnify of -dy/200 for the elements under the point that
// take one; false (the step stays a wheel step) otherwise.
bool wheel_as_magnify(const HitCx& hit, std::vector<QueuedInput>& queue, Point p, float dy);
// Dispatch of a queued gesture: none when no handler ran.
std::optional<bool> dispatch_gesture(const HitCx& hit, AppHooks& hooks, const input::Gesture& event,
                                     HandlerCx& cx);

}  // namespace tarn
