#include "tarn/runtime/input/buttons.h"

#include <string>

#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/input/autoscroll_cx.h"
#include "tarn/runtime/input/autoscroll_entries.h"
#include "tarn/runtime/input/pointer_route_cx.h"
#include "tarn/runtime/input/selection_menu.h"
#include "tarn/runtime/input/stage_queries.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The host's button numbers past the primary button's 0.
constexpr std::uint16_t kSecondary = 1;
constexpr std::uint16_t kMiddle = 2;
constexpr std::uint16_t kBack = 3;
constexpr std::uint16_t kForward = 4;
constexpr std::uint16_t kOther = 5;

// The element's extra-button mask names the button: its press and drag
// handlers take it.
bool in_mask(const Handlers& h, std::uint16_t button) {
  const std::optional<PointerExtras>& extras = h.rare_slots().pointer_extras;
  if (button < kMiddle || button > kOther || !extras) return false;
  return (extras->buttons & (1u << (button - kMiddle))) != 0 && (h.on_press || h.on_drag);
}

// A text field without a secondary press of its own opens its menu.
bool opens_field_menu(const RetainedNode& node) {
  return !node.handler_slots().on_secondary_press && node.semantics &&
         (*node.semantics)->edit_field && (*node.semantics)->edit_field->buffer;
}

bool takes(const RetainedNode& node, std::uint16_t button) {
  const Handlers& h = node.handler_slots();
  if (button == kSecondary)
    return static_cast<bool>(h.on_secondary_press) || opens_field_menu(node);
  if (in_mask(h, button)) return true;
  return button == kMiddle && h.on_middle_press;
}

// From the topmost element under the point up to the first that takes the
// button; an element input cannot reach ends the walk without one. With
// none, a secondary press goes to the first selectable text on the way.
std::optional<std::uint32_t> button_target(const HitCx& hit, Point p, std::uint16_t button) {
  std::optional<std::uint32_t> text;
  for (std::optional<std::uint32_t> at = topmost_hittable_at(hit, p); at;
       at = hit.tree.nodes[*at].parent) {
    if (!reachable(hit, *at)) return std::nullopt;
    if (takes(hit.tree.nodes[*at], button)) return at;
    if (!text && button == kSecondary && offers_selection_menu(hit.tree.nodes[*at])) text = at;
  }
  return text;
}

// The link of a text under the point, when the text is the element input
// meets there or lies inside it: a secondary press on it is the link's.
std::optional<PointedLink> secondary_link(const PointerRouteCx& in, Point p) {
  const std::optional<PointedLink> at = link_under(link_records_of(in), p);
  if (!at) return std::nullopt;
  const HitCx cx = hit_records_of(in);
  if (!reachable(cx, at->node)) return std::nullopt;
  const std::optional<std::uint32_t> hit = topmost_hittable_at(cx, p);
  for (std::optional<std::uint32_t> up = at->node; hit && up; up = in.tree.nodes[*up].parent)
    if (*up == *hit) return at;
  return hit ? std::nullopt : at;
}

// A secondary release over the link it went down on runs the link's own
// handler; anywhere else in the text, nothing.
void release_on_link(const PointerRouteCx& in, Point p, const ButtonPress& press) {
  const std::optional<PointedLink> at = secondary_link(in, p);
  if (!at || in.tree.nodes[at->node].path != press.path || at->hit.link != *press.link) return;
  queue_input_event(in.input.input_queue, input::LinkSecondary{press.path, *press.link, p});
}

AutoscrollCx autoscroll_of(const PointerRouteCx& in) {
  return AutoscrollCx{in.metrics, in.tree,   in.motion,     in.paint,
                      in.modal,   in.scroll, in.autoscroll, in.deadlines};
}

// The autoscroll's name of a host button number.
AutoscrollButton autoscroll_button(std::uint16_t button, std::uint16_t button_id) {
  switch (button) {
    case kSecondary:
      return {PointerButton::Secondary, 0};
    case kMiddle:
      return {PointerButton::Middle, 0};
    case kBack:
      return {PointerButton::Back, 0};
    case kForward:
      return {PointerButton::Forward, 0};
    default:
      return {PointerButton::Other, button_id};
  }
}

}  // namespace

bool handle_button_press(const PointerRouteCx& in, Point p, std::uint16_t button,
                         std::uint16_t button_id) {
  if (button < kSecondary || button > kOther) return false;
  if (autoscroll_takes_press(in.autoscroll, autoscroll_button(button, button_id))) {
    in.pointer.state.position = p;
    return true;
  }
  // Another button is down: its press keeps the pointer. A right press
  // the cancel left waiting may never see its release: a new press
  // replaces it.
  const bool held = in.pointer.button_press && !in.pointer.button_press->hand_off;
  if (std::holds_alternative<PressRecord>(in.pointer.state.press) || held) return false;
  in.pointer.state.position = p;
  if (button == kSecondary) {
    // As a primary press does, the pointer's press hides the focus ring.
    focus_state_apply(in.focus_state.focus, focus_command::HideFocus{});
    if (const std::optional<PointedLink> link = secondary_link(in, p)) {
      in.pointer.button_press = ButtonPress{
          button, button_id, std::string(in.tree.nodes[link->node].path), link->hit.link};
      return true;
    }
  }
  const std::optional<std::uint32_t> target = button_target(hit_records_of(in), p, button);
  if (!target) return button == kMiddle && autoscroll_middle_press(autoscroll_of(in), p);
  in.pointer.button_press =
      ButtonPress{button, button_id, std::string(in.tree.nodes[*target].path), std::nullopt};
  return true;
}

bool handle_button_release(const PointerRouteCx& in, Point p, std::uint16_t button) {
  if (autoscroll_takes_release(
          in.autoscroll,
          autoscroll_button(button,
                            in.pointer.button_press ? in.pointer.button_press->button_id : 0))) {
    in.pointer.state.position = p;
    return true;
  }
  if (!in.pointer.button_press || in.pointer.button_press->button != button) return false;
  const ButtonPress press = *std::exchange(in.pointer.button_press, std::nullopt);
  if (press.link) {
    release_on_link(in, p, press);
    return true;
  }
  const std::optional<std::uint32_t> target = button_target(hit_records_of(in), p, button);
  if (!target || in.tree.nodes[*target].path != press.path) return false;
  // A press beside the text's links released on one of them is neither.
  if (button == kSecondary && secondary_link(in, p)) return true;
  if (in_mask(in.tree.nodes[*target].handler_slots(), button)) {
    queue_input_event(in.input.input_queue, input::Press{press.path, button, press.button_id, 0});
  } else if (button == kMiddle) {
    queue_input_event(in.input.input_queue, input::MiddlePress{press.path});
  } else if (button == kSecondary && offers_selection_menu(in.tree.nodes[*target])) {
    queue_input_event(in.input.input_queue, input::SelectionMenu{press.path, p});
  } else if (opens_field_menu(in.tree.nodes[*target])) {
    queue_input_event(in.input.input_queue, input::FieldMenu{press.path, p, p});
  } else {
    const Point local = pointer_local_point(hit_records_of(in), *target, p);
    queue_input_event(in.input.input_queue, input::SecondaryPress{press.path, local, p});
  }
  return true;
}

}  // namespace tarn
