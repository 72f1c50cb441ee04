#include "tarn/runtime/input/buttons.h"

#include <string>

#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/input/autoscroll_entries.h"
#include "tarn/runtime/input/buttons_cx.h"
#include "tarn/runtime/input/selection_menu.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The element's extra-button mask names the button (bit 0 the middle
// one): its press and drag handlers take it.
bool in_mask(const Handlers& h, PointerButton button) {
  const std::optional<PointerExtras>& extras = h.rare_slots().pointer_extras;
  if (button < PointerButton::Middle || !extras) return false;
  const unsigned bit = static_cast<unsigned>(button) - static_cast<unsigned>(PointerButton::Middle);
  return (extras->buttons & (1u << bit)) != 0 && (h.on_press || h.on_drag);
}

// A text field without a secondary press of its own opens its menu.
bool opens_field_menu(const RetainedNode& node) {
  return !node.handler_slots().on_secondary_press && node.semantics &&
         (*node.semantics)->edit_field && (*node.semantics)->edit_field->buffer;
}

bool takes(const RetainedNode& node, PointerButton button) {
  const Handlers& h = node.handler_slots();
  if (button == PointerButton::Secondary)
    return static_cast<bool>(h.on_secondary_press) || opens_field_menu(node);
  if (in_mask(h, button)) return true;
  return button == PointerButton::Middle && h.on_middle_press;
}

// From the topmost element under the point up to the first that takes the
// button; an element input cannot reach ends the walk without one. With
// none, a secondary press goes to the first selectable text on the way.
std::optional<std::uint32_t> button_target(const HitCx& hit, Point p, PointerButton button) {
  std::optional<std::uint32_t> text;
  for (std::optional<std::uint32_t> at = topmost_hittable_at(hit, p); at;
       at = hit.tree.nodes[*at].parent) {
    if (!reachable(hit, *at)) return std::nullopt;
    if (takes(hit.tree.nodes[*at], button)) return at;
    if (!text && button == PointerButton::Secondary && offers_selection_menu(hit.tree.nodes[*at]))
      text = at;
  }
  return text;
}

// The link of a text under the point, when the text is the element input
// meets there or lies inside it: a secondary press on it is the link's.
std::optional<PointedLink> secondary_link(const HitCx& hit, const LinksCx& links, Point p) {
  const std::optional<PointedLink> at = link_under(links, p);
  if (!at) return std::nullopt;
  if (!reachable(hit, at->node)) return std::nullopt;
  const std::optional<std::uint32_t> top = topmost_hittable_at(hit, p);
  for (std::optional<std::uint32_t> up = at->node; top && up; up = hit.tree.nodes[*up].parent)
    if (*up == *top) return at;
  return top ? std::nullopt : at;
}

// A secondary release over the link it went down on runs the link's own
// handler; anywhere else in the text, nothing.
void release_on_link(const HitCx& hit, const LinksCx& links, std::vector<QueuedInput>& queue,
                     Point p, const ButtonPress& press) {
  const std::optional<PointedLink> at = secondary_link(hit, links, p);
  if (!at || hit.tree.nodes[at->node].path != press.path || at->hit.link != *press.link) return;
  queue_input_event(queue, input::LinkSecondary{press.path, *press.link, p});
}

// The autoscroll tells other buttons apart by their id.
AutoscrollButton autoscroll_button(PointerButton button, std::uint16_t button_id) {
  return {button, button == PointerButton::Other ? button_id : std::uint16_t{0}};
}

}  // namespace

bool handle_button_press(const ButtonsCx& in, const ScrollServices& scroll, FocusState& focus_state,
                         Point p, PointerButton button, std::uint16_t button_id) {
  if (button == PointerButton::Primary) return false;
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
  if (button == PointerButton::Secondary) {
    // As a primary press does, the pointer's press hides the focus ring.
    focus_state_apply(focus_state.focus, focus_command::HideFocus{});
    if (const std::optional<PointedLink> link = secondary_link(in.hit, in.links, p)) {
      in.pointer.button_press = ButtonPress{
          button, button_id, std::string(in.hit.tree.nodes[link->node].path), link->hit.link};
      return true;
    }
  }
  const std::optional<std::uint32_t> target = button_target(in.hit, p, button);
  if (!target) {
    return button == PointerButton::Middle &&
           autoscroll_middle_press(in.hit, scroll, in.autoscroll, p);
  }
  in.pointer.button_press =
      ButtonPress{button, button_id, std::string(in.hit.tree.nodes[*target].path), std::nullopt};
  return true;
}

bool handle_button_release(const ButtonsCx& in, std::vector<QueuedInput>& queue, Point p,
                           PointerButton button) {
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
    release_on_link(in.hit, in.links, queue, p, press);
    return true;
  }
  const std::optional<std::uint32_t> target = button_target(in.hit, p, button);
  const std::vector<RetainedNode>& nodes = in.hit.tree.nodes;
  if (!target || nodes[*target].path != press.path) return false;
  // A press beside the text's links released on one of them is neither.
  if (button == PointerButton::Secondary && secondary_link(in.hit, in.links, p)) return true;
  if (in_mask(nodes[*target].handler_slots(), button)) {
    queue_input_event(queue, input::Press{press.path, button, press.button_id, 0});
  } else if (button == PointerButton::Middle) {
    queue_input_event(queue, input::MiddlePress{press.path});
  } else if (button == PointerButton::Secondary && offers_selection_menu(nodes[*target])) {
    queue_input_event(queue, input::SelectionMenu{press.path, p});
  } else if (opens_field_menu(nodes[*target])) {
    queue_input_event(queue, input::FieldMenu{press.path, p, p});
  } else {
    const Point local = pointer_local_point(in.hit, *target, p);
    queue_input_event(queue, input::SecondaryPress{press.path, local, p});
  }
  return true;
}

}  // namespace tarn
