/*
 * Routes wheel steps and touchpad gestures to element handlers. Chains hold element paths, and
 * dispatch looks them up again because the tree can differ by then. Wheel dispatch consults the
 * event's latch first: a latched element keeps its sequence, while an undecided latch offers the
 * step along the chain before wheel_apply gets it. Handlers receive the point in their own
 * coordinates, and the optional result separates a decline from no handler having run.
 */
#include "tarn/runtime/input/wheel_delivery.h"

#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/input/hit_records.h"
#include "tarn/runtime/input/wheel.h"
#include "tarn/runtime/input/wheel_cx.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

using GestureSlot = PointerExtras::Slot<void(const GestureRecord&, HandlerCx&)>;

// Null means the node has no pointer extras; a non-null slot may still be empty, which handles()
// checks.
const GestureSlot* gesture_slot(const RetainedNode& node, GestureKind kind) {
  const std::optional<PointerExtras>& extras = node.handler_slots().rare_slots().pointer_extras;
  if (!extras) return nullptr;
  switch (kind) {
    case GestureKind::Magnify:
      return &extras->on_magnify;
    case GestureKind::Rotate:
      return &extras->on_rotate;
    case GestureKind::SmartMagnify:
      return &extras->on_smart_magnify;
  }
  return nullptr;
}

bool handles(const RetainedNode& node, GestureKind kind) {
  const GestureSlot* slot = gesture_slot(node, kind);
  return slot != nullptr && slot->has_value();
}

// The elements under the point that handle the gesture, nearest first; an
// element input cannot reach ends the walk.
std::vector<std::string> gesture_chain(const HitCx& hit, GestureKind kind, Point p) {
  std::vector<std::string> chain;
  for (std::optional<std::uint32_t> at = top_element_at(hit, p); at;
       at = hit.tree.nodes[*at].parent) {
    // Stops instead of skipping: ancestors of an unreachable element get no entry even when they
    // handle the gesture.
    if (!reachable(hit, *at)) break;
    if (handles(hit.tree.nodes[*at], kind)) chain.emplace_back(hit.tree.nodes[*at].path);
  }
  return chain;
}

}  // namespace

WheelAnswer deliver_wheel_to_key(const HitCx& hit, AppHooks& hooks, std::string_view path,
                                 const WheelRecord& record, HandlerCx& cx) {
  const std::optional<std::uint32_t> node = find_node_by_path(hit, path);
  // An element that is gone or unreachable answers NoElement, which lets dispatch_wheel release
  // its latch; Declined would keep it.
  if (!node || !reachable(hit, *node)) return WheelAnswer::NoElement;
  const std::optional<PointerExtras>& extras =
      hit.tree.nodes[*node].handler_slots().rare_slots().pointer_extras;
  if (!extras || !extras->on_wheel) return WheelAnswer::NoElement;
  const auto held = *extras->on_wheel;
  // Only this copy gets local coordinates, so the same window-space record can be offered to the
  // next element of the chain.
  WheelRecord local = record;
  const Point at = pointer_local_point(hit, *node, {record.x, record.y});
  local.x = at.x;
  local.y = at.y;
  if ((*held)(hooks.state_handle(), local, cx)) return WheelAnswer::Taken;
  // A handler that leaves the step alone changed nothing.
  cx.state_changed = false;
  return WheelAnswer::Declined;
}

std::optional<bool> dispatch_wheel(const WheelCx& in, AppHooks& hooks, input::Wheel& event,
                                   HandlerCx& cx) {
  const double now = in.motion.clock;
  const HitCx hit = hit_records_of(in);
  WheelTarget& target = in.pointer.wheel_latch.target_of(event.latch);
  if (auto* element = std::get_if<WheelToElement>(&target)) {
    // A latched sequence stays with its element, even when it declines.
    const WheelAnswer answer = deliver_wheel_to_key(hit, hooks, element->path, event.record, cx);
    // A decline returns false without reaching wheel_apply, so the step scrolls no container.
    if (answer != WheelAnswer::NoElement) return answer == WheelAnswer::Taken;
    // This destroys the WheelToElement that `element` points to, so its path must not be read
    // afterwards. Later steps of this latch can then be offered to their chains.
    target = WheelToNothing{};
    wheel_apply(in, event.latch, event.record, now);
    return std::nullopt;
  }
  if (std::holds_alternative<WheelToNothing>(target)) {
    bool ran = false;
    for (std::string& path : event.chain) {
      const WheelAnswer answer = deliver_wheel_to_key(hit, hooks, path, event.record, cx);
      ran = ran || answer != WheelAnswer::NoElement;
      if (answer != WheelAnswer::Taken) continue;
      // The latch is looked up afresh after the handler has run, and the path can be moved out
      // because the loop ends here.
      in.pointer.wheel_latch.target_of(event.latch) = WheelToElement{std::move(path)};
      return true;
    }
    wheel_apply(in, event.latch, event.record, now);
    // Handlers ran but all declined, which differs from none having run, although the containers
    // got the step in both cases.
    if (ran) return false;
    return std::nullopt;
  }
  wheel_apply(in, event.latch, event.record, now);
  return std::nullopt;
}

bool queue_gesture(const HitCx& hit, std::vector<QueuedInput>& queue, GestureKind kind,
                   std::array<float, 3> values, std::uint32_t phase) {
  // SmartMagnify carries no amount, so its point sits one place earlier: (40, 60, 0) against
  // (0.25, 40, 60) for a magnify there.
  const Point p =
      kind == GestureKind::SmartMagnify ? Point{values[0], values[1]} : Point{values[1], values[2]};
  std::vector<std::string> chain = gesture_chain(hit, kind, p);
  if (chain.empty()) return false;
  input::Gesture event{std::move(chain), kind, {}, phase};
  for (std::size_t i = 0; i < values.size(); ++i)
    event.values[i] = values[i];
  queue_input_event(queue, std::move(event));
  return true;
}

bool wheel_as_magnify(const HitCx& hit, std::vector<QueuedInput>& queue, Point p, float dy) {
  if (dy == 0.0f) return false;
  // A dy of -50 becomes an amount of 0.25, and a dy of 50 becomes -0.25.
  return queue_gesture(hit, queue, GestureKind::Magnify, {-dy / 200.0f, p.x, p.y}, 1);
}

std::optional<bool> dispatch_gesture(const HitCx& hit, AppHooks& hooks, const input::Gesture& event,
                                     HandlerCx& cx) {
  const GestureKind kind = event.kind;
  const bool smart = kind == GestureKind::SmartMagnify;
  const Point p =
      smart ? Point{event.values[0], event.values[1]} : Point{event.values[1], event.values[2]};
  for (const std::string& path : event.chain) {
    const std::optional<std::uint32_t> node = find_node_by_path(hit, path);
    if (!node || !reachable(hit, *node) || !handles(hit.tree.nodes[*node], kind)) continue;
    // The double dereference relies on handles() having just found the slot present and filled.
    // Gesture handlers cannot decline, so the first usable element ends the walk.
    const auto held = **gesture_slot(hit.tree.nodes[*node], kind);
    const GestureRecord record{smart ? 0.0 : static_cast<double>(event.values[0]),
                               pointer_local_point(hit, *node, p), event.phase & 0xffu};
    (*held)(hooks.state_handle(), record, cx);
    return true;
  }
  return std::nullopt;
}

}  // namespace tarn
