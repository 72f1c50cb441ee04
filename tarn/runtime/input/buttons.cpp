#include "tarn/runtime/input/buttons.h"

#include <string>

#include "tarn/runtime/frame/pointer_entries.h"
#include "tarn/runtime/input/hit_queries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

constexpr std::uint16_t kSecondary = 1;
constexpr std::uint16_t kMiddle = 2;

bool takes(const RetainedNode& node, std::uint16_t button) {
  const Handlers& h = node.handler_slots();
  return button == kSecondary ? static_cast<bool>(h.on_secondary_press)
                              : static_cast<bool>(h.on_middle_press);
}

// From the topmost element under the point up to the first that takes the
// button; an element input cannot reach ends the walk without one.
std::optional<std::uint32_t> button_target(const Runtime& rt, Point p, std::uint16_t button) {
  const HitCx cx = hit_records(rt);
  for (std::optional<std::uint32_t> at = topmost_hittable_at(cx, p); at;
       at = rt.tree.nodes[*at].parent) {
    if (!reachable(cx, *at)) return std::nullopt;
    if (takes(rt.tree.nodes[*at], button)) return at;
  }
  return std::nullopt;
}

}  // namespace

bool handle_button_press(Runtime& rt, Point p, std::uint16_t button, std::uint16_t button_id) {
  // Back, forward and other buttons reach no element until elements can
  // say which of them they take.
  if (button != kSecondary && button != kMiddle) return false;
  // Another button is down: its press keeps the pointer.
  if (std::holds_alternative<PressRecord>(rt.pointer.state.press) || rt.pointer.button_press)
    return false;
  rt.pointer.state.position = p;
  const std::optional<std::uint32_t> target = button_target(rt, p, button);
  if (!target) return false;
  rt.pointer.button_press = ButtonPress{button, button_id, rt.tree.nodes[*target].path};
  return true;
}

bool handle_button_release(Runtime& rt, Point p, std::uint16_t button) {
  if (!rt.pointer.button_press || rt.pointer.button_press->button != button) return false;
  const ButtonPress press = *std::exchange(rt.pointer.button_press, std::nullopt);
  const std::optional<std::uint32_t> target = button_target(rt, p, button);
  if (!target || rt.tree.nodes[*target].path != press.path) return false;
  if (button == kMiddle) {
    queue_input_event(rt.input.input_queue, input::MiddlePress{press.path});
  } else {
    const Point local = pointer_local_point(hit_records(rt), *target, p);
    queue_input_event(rt.input.input_queue, input::SecondaryPress{press.path, local, p});
  }
  return true;
}

}  // namespace tarn
